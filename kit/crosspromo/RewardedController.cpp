// Rewarded ads and the routing of their Java events.
#include "kit/crosspromo/RewardedController.h"

#include "engine/log/Milestones.h"
#include "kit/core/logger/Log.h"
#include "kit/crosspromo/ClassWideInstance.h"
#include "kit/crosspromo/Rewarded.h"

namespace Tamrel::CrossPromo {

using Instance = ClassWideInstance<RewardedController>;

// Makes rewarded ads and turns the Java side's string events into calls on them, reading the
// reward result from the data of the closing event. Events enter through the static HandleAdEvent,
// which needs the controller that Initialize registered. Closing is the one event that removes the
// ad from the map.
RewardedController::~RewardedController() { Instance::Clear(this); }

void RewardedController::Initialize() { Instance::Set(this); }

void RewardedController::Deinitialize() { Instance::Clear(this); }

std::shared_ptr<WebViewAd> RewardedController::MakeAd(std::string identifier, std::string localHost, std::string localContent,
                                                      DisplayedAdInfo info) const {
  return std::make_shared<Rewarded>(std::move(identifier), std::move(localHost), std::move(localContent), std::move(info));
}

void RewardedController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
  const bool dispatched = Instance::With([&](RewardedController& controller) {
    if (eventId == "click") {
      controller.OnAdClicked(adId);
    } else if (eventId == "OnAdHidden" || eventId == "hidden") {
      // The data text is the reward flag for this event: " True " grants the reward, and an empty
      // or unknown text does not.
      controller.OnAdHidden(adId, ReadDataFlag(data));
    } else if (eventId == "shown") {
      controller.OnAdExecuted(adId, ReadDataFlag(data));
    } else {
      Log::Error("[CP] Unrecognized ad event " + eventId + " for rewarded with id " + adId + " and data: " + data);
    }
  });
  if (!dispatched) Log::Error("[CP] Rewarded event received, but the controller is not set!");
}

void RewardedController::OnAdClicked(const std::string& adId) {
  // A click leaves the ad in the map, so that a later shown or hidden event still finds it.
  if (const auto ad = FindAd(adId)) return ad->Click();
  Log::Warning("Received a 'clicked' event for rewarded which is no longer available.");
}

void RewardedController::OnAdExecuted(const std::string& adId, bool success) {
  if (const auto ad = FindAd(adId)) return ad->OnAdExecuted(success);
  Log::Warning("Received an 'executed' event for rewarded which is no longer available.");
}

void RewardedController::OnAdHidden(const std::string& adId, bool grantReward) {
  // Taking the ad out first means a second closing report gets null, so one ad cannot grant its
  // reward twice.
  if (const auto ad = TakeAd(adId)) {
    ::Engine::Milestones::Write("crosspromo", std::string("Rewarded hidden: ") + ad->CurrentlyDisplayedAdInfo().promotedAppId +
                                                  (grantReward ? " (reward granted)" : " (no reward)"));
    // The cast needs no check, because the map is filled through MakeAd, which here makes nothing
    // but Rewarded.
    std::static_pointer_cast<Rewarded>(ad)->HideWithResult(grantReward);
    return;
  }
  Log::Warning("Received a 'hidden' event for rewarded which is no longer available.");
}

}  // namespace Tamrel::CrossPromo
