// A full-screen web-view cross-promotion ad. Show() asks the Java side to open it; the Java side
// closes it itself and reports "hidden", after which the ad is destroyed.
#pragma once

#include "kit/crosspromo/WebViewAd.h"

namespace Tamrel::CrossPromo {

class Interstitial final : public WebViewAd {
 public:
  Interstitial(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl, DisplayedAdInfo info)
      : WebViewAd(AdUnit::Interstitial, std::move(identifier), std::move(localHostAssetUrl), std::move(localContentAssetUrl),
                  std::move(info)) {}

  void Show() override;
  // Raises Hidden and marks the ad destroyed; the Java side is not told.
  void Hide() override;

 private:
  ::Engine::Task<void> ShowAsync();
};

}  // namespace Tamrel::CrossPromo
