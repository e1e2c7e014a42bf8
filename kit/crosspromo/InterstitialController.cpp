// Interstitial ads and the routing of their Java events.
#include "kit/crosspromo/InterstitialController.h"

#include "engine/log/Milestones.h"
#include "kit/core/logger/Log.h"
#include "kit/crosspromo/ClassWideInstance.h"
#include "kit/crosspromo/Interstitial.h"

namespace Tamrel::CrossPromo {

using Instance = ClassWideInstance<InterstitialController>;

// Makes interstitials and routes the Java side's string events to them through the controller
// registered as the class-wide instance. Initialize registers it, and both Deinitialize and the
// destructor clear it. An event is matched to its ad by identifier: click and shown leave the ad
// in the controller's map, while hidden takes it out.
InterstitialController::~InterstitialController() { Instance::Clear(this); }

void InterstitialController::Initialize() { Instance::Set(this); }

void InterstitialController::Deinitialize() { Instance::Clear(this); }

std::shared_ptr<WebViewAd> InterstitialController::MakeAd(std::string identifier, std::string localHost, std::string localContent,
                                                          DisplayedAdInfo info) const {
  return std::make_shared<Interstitial>(std::move(identifier), std::move(localHost), std::move(localContent), std::move(info));
}

void InterstitialController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
  // False is reported below as a missing controller; an unknown event id is logged inside the
  // lambda instead.
  const bool dispatched = Instance::With([&](InterstitialController& controller) {
    if (eventId == "click") {
      controller.OnAdClicked(adId);
    } else if (eventId == "hidden") {
      controller.OnAdHidden(adId);
    } else if (eventId == "shown") {
      // The data text is the success flag here: "TRUE" leads to Shown, while "1" or an empty text
      // leads to ShowFailed.
      controller.OnAdExecuted(adId, ReadDataFlag(data));
    } else {
      Log::Error("[CP] Unrecognized ad event " + eventId + " for interstitial with id " + adId + " and data: " + data);
    }
  });
  if (!dispatched) Log::Error("[CP] Interstitial event received, but the controller is not set!");
}

void InterstitialController::OnAdClicked(const std::string& adId) {
  if (const auto ad = FindAd(adId)) return ad->Click();
  Log::Warning("Received a 'clicked' event for interstitial which is no longer available.");
}

void InterstitialController::OnAdExecuted(const std::string& adId, bool success) {
  if (const auto ad = FindAd(adId)) return ad->OnAdExecuted(success);
  Log::Warning("Received an 'executed' event for interstitial which is no longer available.");
}

void InterstitialController::OnAdHidden(const std::string& adId) {
  // Taken out first, so that a repeated report finds nothing.
  if (const auto ad = TakeAd(adId)) {
    ::Engine::Milestones::Write("crosspromo", "Interstitial hidden: " + ad->CurrentlyDisplayedAdInfo().promotedAppId);
    // The map has already let go of the ad, so the local pointer keeps it alive while the Hidden
    // handlers run.
    ad->Hide();
    return;
  }
  Log::Warning("Received a 'hidden' event for interstitial which is no longer available.");
}

}  // namespace Tamrel::CrossPromo
