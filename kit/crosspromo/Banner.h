// A banner web-view cross-promotion ad. Hide() hides it for a later Show(); Destroy() unloads it
// on the Java side. Its impression is reported once however often it is shown.
#pragma once

#include "kit/crosspromo/WebViewAd.h"

namespace Tamrel::CrossPromo {

class Banner final : public WebViewAd {
 public:
  Banner(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl, DisplayedAdInfo info)
      : WebViewAd(AdUnit::Banner, std::move(identifier), std::move(localHostAssetUrl), std::move(localContentAssetUrl),
                  std::move(info)) {}

  void Show() override;
  // Calls "HideBanner" and raises Hidden, also on a destroyed banner.
  void Hide() override;
  // Marks the banner destroyed and calls "UnloadBanner".
  void Destroy() override;
  void OnBannerExecuted(bool success) { OnAdExecuted(success); }
};

}  // namespace Tamrel::CrossPromo
