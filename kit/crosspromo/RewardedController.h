// The controller of rewarded ads; its class-wide instance receives the Java side's events.
#pragma once

#include <string>

#include "kit/crosspromo/WebViewAdController.h"

namespace Tamrel::CrossPromo {

class RewardedController final : public WebViewAdController {
 public:
  explicit RewardedController(CrossPromoService& service) : WebViewAdController(service) {}
  ~RewardedController() override;

  AdUnit SupportedAdUnit() const override { return AdUnit::Rewarded; }
  void Initialize() override;
  void Deinitialize() override;

  // The listener's callback; runs on the Java-side thread.
  static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

 private:
  std::shared_ptr<WebViewAd> MakeAd(std::string identifier, std::string localHost, std::string localContent,
                                    DisplayedAdInfo info) const override;
  void OnAdClicked(const std::string& adId);
  void OnAdHidden(const std::string& adId, bool grantReward);
  void OnAdExecuted(const std::string& adId, bool success);
};

}  // namespace Tamrel::CrossPromo
