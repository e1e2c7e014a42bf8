// A rewarded web-view cross-promotion ad: like an interstitial, and its close tells whether the
// reward was earned (HiddenWithResult, then Hidden).
#pragma once

#include <atomic>

#include "kit/crosspromo/WebViewAd.h"

namespace Tamrel::CrossPromo {

class Rewarded final : public WebViewAd {
 public:
  Rewarded(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl, DisplayedAdInfo info)
      : WebViewAd(AdUnit::Rewarded, std::move(identifier), std::move(localHostAssetUrl), std::move(localContentAssetUrl),
                  std::move(info)) {}

  ::Engine::Event<bool>& HiddenWithResult() { return hiddenWithResult_; }
  bool GrantReward() const { return grantReward_.load(); }

  void Show() override;
  // HideWithResult(false).
  void Hide() override { HideWithResult(false); }
  // Marks the ad destroyed, keeps the result, raises HiddenWithResult and then Hidden.
  void HideWithResult(bool grantReward);

 private:
  ::Engine::Task<void> ShowAsync();

  std::atomic<bool> grantReward_{false};
  ::Engine::Event<bool> hiddenWithResult_;
};

}  // namespace Tamrel::CrossPromo
