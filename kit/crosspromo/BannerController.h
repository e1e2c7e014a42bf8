// The controller of banner ads; its class-wide instance receives the Java side's events. Banners
// stay known until the Java side reports them unloaded.
#pragma once

#include <string>
#include <utility>

#include "kit/crosspromo/WebViewAdController.h"

namespace Tamrel::CrossPromo {

class BannerController final : public WebViewAdController {
 public:
  explicit BannerController(CrossPromoService& service) : WebViewAdController(service) {}
  ~BannerController() override;

  AdUnit SupportedAdUnit() const override { return AdUnit::Banner; }
  void Initialize() override;
  void Deinitialize() override;

  // The listener's callback; runs on the Java-side thread.
  static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);
  // (width, height); (320, 50) unless another non-zero size was set first.
  static std::pair<float, float> GetSupportedBannerSize();
  static void SetSupportedBannerSize(std::pair<float, float> size);

 private:
  std::shared_ptr<WebViewAd> MakeAd(std::string identifier, std::string localHost, std::string localContent,
                                    DisplayedAdInfo info) const override;
};

}  // namespace Tamrel::CrossPromo
