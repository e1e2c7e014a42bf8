// The guarded entry points of the service bases.
#include "kit/core/services/CoreService.h"

#include "kit/core/logger/Log.h"

namespace Tamrel {

namespace {
constexpr std::string_view AlreadyInitialized = "Cannot initialize service of type '{0}'. It's already initialized.";
constexpr std::string_view NotInitialized = "Cannot deinitialize service of type '{0}'. It is not initialized.";
}  // namespace

// The flag is set only when the hook returns normally. A hook that throws leaves the service
// uninitialized, so the call can be repeated.
void CoreService::Initialize() {
  if (isInitialized_) {
    Log::WarningFormat(AlreadyInitialized, FullTypeName());
    return;
  }
  InitializeService();
  isInitialized_ = true;
}

void CoreService::Deinitialize() {
  if (!isInitialized_) {
    Log::WarningFormat(NotInitialized, FullTypeName());
    return;
  }
  DeinitializeService();
  isInitialized_ = false;
}

void AsyncCoreService::Initialize() {
  if (isInitialized_) {
    Log::WarningFormat(AlreadyInitialized, FullTypeName());
    return;
  }
  willInitialize_();
  // The callback may run inside this call or later. The flag changes before the event, so handlers
  // read the new state from IsInitialized.
  Initialize([this](bool result) {
    isInitialized_ = result;
    if (result) {
      initializationSucceeded_();
    } else {
      initializationFailed_();
    }
  });
}

void AsyncCoreService::Deinitialize() {
  if (!isInitialized_) {
    Log::WarningFormat(NotInitialized, FullTypeName());
    isInitialized_ = false;
    // The event is raised even though nothing was running, because CoreServiceInitializer waits
    // for it to continue the teardown.
    deinitialized_();
    return;
  }
  willDeinitialize_();
  Deinitialize([this] {
    isInitialized_ = false;
    deinitialized_();
  });
}

}  // namespace Tamrel
