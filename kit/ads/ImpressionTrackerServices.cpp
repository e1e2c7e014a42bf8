// The impression tracker's services found in the kit's core.
#include "kit/ads/ImpressionTrackerServices.h"

#include "kit/core/services/Core.h"
#include "kit/remoteconfig/IFirebaseRemoteConfigService.h"
#include "kit/sdkservices/facebook/IFacebookService.h"
#include "kit/sdkservices/firebase/IFirebaseService.h"

namespace Vantorq::HyperCasual {

// Fills the tracker's service functions with lambdas that look their service up in the core each
// time they run, so no service pointer is kept between calls. When the service is absent, the
// event and purchase calls do nothing and the initialized query answers false.
ImpressionTrackerServices ImpressionTrackerServices::FromCore() {
  ImpressionTrackerServices services;
  services.logAnalyticsEventOnce = [](std::string_view name) {
    if (auto* analytics = ::Core::GetService<Tamrel::Firebase::IFirebaseService>()) analytics->LogEventOnce(name);
  };
  services.socialLogEvent = [](std::string_view name) {
    if (auto* social = ::Core::GetService<Tamrel::Facebook::IFacebookService>()) social->LogEvent(name);
  };
  services.socialLogPurchase = [](double amount, std::string_view currency) {
    if (auto* social = ::Core::GetService<Tamrel::Facebook::IFacebookService>()) social->LogPurchase(amount, currency);
  };
  services.socialIsSdkInitialized = [] {
    const auto* social = ::Core::GetService<Tamrel::Facebook::IFacebookService>();
    return social && social->IsSdkInitialized();
  };
  services.loadedRemoteConfig = []() -> std::optional<RemoteMap> {
    const auto* remote = ::Core::GetService<Tamrel::Firebase::IFirebaseRemoteConfigService>();
    // An absent service and one that is still loading give the same answer, so the caller cannot
    // tell them apart. A loaded configuration without entries still comes back as a map.
    if (!remote || !remote->IsRemoteConfigLoaded()) return std::nullopt;
    return remote->RemoteConfig();
  };
  return services;
}

}  // namespace Vantorq::HyperCasual
