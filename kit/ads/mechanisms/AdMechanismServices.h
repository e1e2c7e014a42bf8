// What the interstitial, rewarded and banner mechanisms need from the rest of the system, as
// functions and event references the facade fills in, so that they depend on no facade: the
// parameter lookup, the facade's banner calls and events, the remote configuration's fetches, the
// core's shut-down and the cross-promotion ads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/crosspromo/AdUnit.h"
#include "kit/crosspromo/IAd.h"
#include "kit/remoteconfig/IFirebaseRemoteConfig.h"

namespace Engine {
template <class... Args>
class Event;
}

namespace Vantorq::HyperCasual {

struct AdMechanismServices {
  using RemoteConfigMap = Tamrel::Firebase::RemoteConfigMap;

  // The facade's parameter lookup (remote value when not empty, else the packaged one); empty
  // function: every parameter is unset.
  std::function<std::string(const std::string&)> getParameter;

  // Whether the facade has begun ad initialization; empty function: not yet.
  std::function<bool()> adsInitializationComplete;
  // The facade's own banner calls, used when a cross-promotion interstitial moves the banner out
  // of the way; empty: the banner mechanism's instance is called directly.
  std::function<void()> showBanner;
  std::function<void()> hideBanner;
  // The facade's events that end a full-screen ad (interstitial closed or failed, rewarded
  // cancelled, failed or rewarded); they must outlive the banner mechanism.
  std::vector<::Engine::Event<>*> fullscreenAdEnded;

  // The remote configuration: whether it has loaded values, and its success event looked up at
  // each call (null: no service), so that a service gone first is never touched.
  std::function<bool()> isRemoteConfigLoaded;
  std::function<::Engine::Event<const RemoteConfigMap&>*()> remoteConfigLoadingSucceeded;
  // The core framework's event before it shuts its services down (null: none).
  ::Engine::Event<>* coreWillDeinitialize = nullptr;

  // A ready cross-promotion ad of the unit with the default placement, or null; for Rewarded only
  // a cross-promotion rewarded ad. Empty function: no cross-promotion.
  std::function<std::shared_ptr<Tamrel::CrossPromo::IAd>(Tamrel::CrossPromo::AdUnit)> getCrossPromoAd;
  // Whether a hidden cross-promotion rewarded ad earned its reward; empty: never.
  std::function<bool(Tamrel::CrossPromo::IAd&)> rewardGranted;

  // The remote configuration service, the core's shut-down event and the cross-promotion
  // service from the kit's core; the parameters and the facade's banner calls and events are left
  // for the facade.
  static AdMechanismServices FromCore();
};

}  // namespace Vantorq::HyperCasual
