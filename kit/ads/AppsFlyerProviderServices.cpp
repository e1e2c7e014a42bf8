// The attribution provider's analytics service and core start-up found in the kit's core.
#include "kit/ads/AppsFlyerProviderServices.h"

#include "kit/core/services/Core.h"
#include "kit/sdkservices/firebase/IFirebaseService.h"

namespace Vantorq::HyperCasual {

// Connects the provider to the kit's core: analytics is looked up at each call, so it may be
// registered later, and without it properties are dropped and the instance id is empty. The start
// event is passed as a pointer to the core's own object, which the provider subscribes to but does
// not own.
AppsFlyerProviderServices AppsFlyerProviderServices::FromCore() {
  AppsFlyerProviderServices services;
  services.setUserProperty = [](std::string_view name, std::string_view value) {
    if (auto* analytics = ::Core::GetService<Tamrel::Firebase::IFirebaseService>()) analytics->SetUserPropertyString(name, value);
  };
  services.appInstanceId = []() -> std::string {
    const auto* analytics = ::Core::GetService<Tamrel::Firebase::IFirebaseService>();
    return analytics ? analytics->AppInstanceId() : std::string();
  };
  services.coreInitialized = [] { return ::Core::IsInitialized(); };
  services.coreInitializationSucceeded = &::Core::InitializationSucceeded;
  return services;
}

}  // namespace Vantorq::HyperCasual
