// Writes logger messages to the engine's log.
#include "kit/core/logger/EngineOutput.h"

#include "engine/log/Debug.h"

namespace Tamrel::FilteredLogger {

void EngineOutput::Log(std::string_view message, std::uint32_t, Severity severity, const ::Engine::Object* context) {
  switch (severity) {
    case Severity::Info: ::Engine::Debug::Log(message, context); break;
    case Severity::Warning: ::Engine::Debug::LogWarning(message, context); break;
    case Severity::Error: ::Engine::Debug::LogError(message, context); break;
    // A mask with several bits set matches no case, so a caller has to pass exactly one severity
    // to get an entry.
    default: break;
  }
}

void EngineOutput::Log(std::string_view message, std::uint32_t priority, Severity severity) {
  // Ends in the overload above, with no object attached to the entry.
  Log(message, priority, severity, nullptr);
}

}  // namespace Tamrel::FilteredLogger
