// Must not compile: conditions that own captures handed to WaitUntil and WaitWhile as
// temporaries inside co_await. A test builds this file and expects the awaiters' refusal.
#include <memory>

#include "engine/async/Routine.h"

namespace OwningConditionTemporary {

Engine::Routine WaitsUntilATemporary(std::shared_ptr<bool> flag) {
  co_await Engine::WaitUntil([flag] { return *flag; });
}

Engine::Routine WaitsWhileATemporary(std::shared_ptr<bool> flag) {
  co_await Engine::WaitWhile([flag] { return !*flag; });
}

}  // namespace OwningConditionTemporary
