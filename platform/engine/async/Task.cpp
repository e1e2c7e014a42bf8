// Reporting of task failures that nobody observed.
#include "engine/async/Task.h"

#include "engine/log/Debug.h"

namespace Engine::detail {

void LogUnobservedTaskError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("A task failed and nobody awaited it: ") + e.what());
  } catch (...) {
    Debug::LogError("A task failed with an unknown exception and nobody awaited it");
  }
}

}  // namespace Engine::detail
