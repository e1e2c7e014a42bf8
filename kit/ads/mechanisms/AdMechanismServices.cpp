// The ad mechanisms' services found in the kit's core: the remote configuration, the core's
// shut-down and the cross-promotion service.
#include "kit/ads/mechanisms/AdMechanismServices.h"

#include <exception>
#include <string>

#include "engine/log/Debug.h"
#include "kit/core/services/Core.h"
#include "kit/crosspromo/CrossPromoService.h"
#include "kit/crosspromo/Rewarded.h"
#include "kit/remoteconfig/IFirebaseRemoteConfigService.h"

namespace Vantorq::HyperCasual {
namespace {

using Tamrel::CrossPromo::AdUnit;
using Tamrel::CrossPromo::IAd;

std::shared_ptr<IAd> CrossPromoAd(AdUnit unit) {
  auto* crossPromo = ::Core::GetService<Tamrel::CrossPromo::CrossPromoService>();
  if (!crossPromo) return nullptr;
  try {
    // A rewarded ad counts only when it is a cross-promotion rewarded ad.
    if (unit == AdUnit::Rewarded) return crossPromo->GetAd<Tamrel::CrossPromo::Rewarded>();
    return crossPromo->GetAd(unit);
  } catch (const std::exception& error) {
    // Asked before the service was set up or after it was shut down: no ad.
    ::Engine::Debug::LogWarning(std::string("No cross-promotion ad: ") + error.what());
    return nullptr;
  }
}

}  // namespace

AdMechanismServices AdMechanismServices::FromCore() {
  AdMechanismServices services;
  services.isRemoteConfigLoaded = [] {
    const auto* remote = ::Core::GetService<Tamrel::Firebase::IFirebaseRemoteConfigService>();
    return remote && remote->IsRemoteConfigLoaded();
  };
  services.remoteConfigLoadingSucceeded = []() -> ::Engine::Event<const RemoteConfigMap&>* {
    auto* remote = ::Core::GetService<Tamrel::Firebase::IFirebaseRemoteConfigService>();
    return remote ? &remote->RemoteConfigLoadingSucceeded() : nullptr;
  };
  services.coreWillDeinitialize = &::Core::WillDeinitialize;
  services.getCrossPromoAd = CrossPromoAd;
  services.rewardGranted = [](IAd& ad) {
    const auto* rewarded = dynamic_cast<const Tamrel::CrossPromo::Rewarded*>(&ad);
    return rewarded && rewarded->GrantReward();
  };
  return services;
}

}  // namespace Vantorq::HyperCasual
