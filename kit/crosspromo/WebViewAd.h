// What the three web-view ads share: identity, the local asset paths, the shown record, the
// destroyed and impression flags, the usability check, impressions and clicks. The Java side
// reports through the controllers; the ad's events are raised on the thread the report came on.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "android/AndroidJava.h"
#include "engine/async/Event.h"
#include "engine/async/Task.h"
#include "kit/crosspromo/AdUnit.h"
#include "kit/crosspromo/IAd.h"

namespace Tamrel::CrossPromo {

class WebViewAd : public IAd, public std::enable_shared_from_this<WebViewAd> {
 public:
  ::Engine::Event<>& Shown() override { return shown_; }
  ::Engine::Event<>& Hidden() override { return hidden_; }
  ::Engine::Event<>& ShowFailed() override { return showFailed_; }
  ::Engine::Event<>& Clicked() override { return clicked_; }

  // Offers the click to the service's click targets, then raises Clicked. Also on a destroyed ad.
  void Click() override;
  // Reports the impression to the service, once per ad.
  void Impress() override;
  void Destroy() override { MarkDestroyed(); }

  const std::string& Identifier() const { return identifier_; }
  const std::string& LocalHostAssetUrl() const { return localHostAssetUrl_; }
  const std::string& LocalContentAssetUrl() const { return localContentAssetUrl_; }
  const DisplayedAdInfo& CurrentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo_; }
  bool IsDestroyed() const { return isDestroyed_.load(); }
  bool ImpressionTracked() const { return impressionTracked_.load(); }
  void MarkDestroyed() { isDestroyed_.store(true); }

  // The Java side's answer to showing: the impression and Shown, or ShowFailed.
  void OnAdExecuted(bool success);

 protected:
  WebViewAd(AdUnit unit, std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl, DisplayedAdInfo info);

  // False (after reporting the disposed-ad error) once the ad is destroyed.
  bool CanBeUsed() const;
  std::string BuildContent() const;
  void RaiseHidden() { hidden_(); }
  // The Java side holds its listener only weakly; the ad keeps the one of its latest show.
  void KeepListener(std::shared_ptr<::Android::AndroidJavaProxy> listener);

 private:
  static ::Engine::Task<void> ClickAsync(std::shared_ptr<WebViewAd> self);

  const AdUnit unit_;
  const std::string identifier_;
  const std::string localHostAssetUrl_;
  const std::string localContentAssetUrl_;
  const DisplayedAdInfo currentlyDisplayedAdInfo_;
  std::atomic<bool> isDestroyed_{false};
  std::atomic<bool> impressionTracked_{false};
  ::Engine::Event<> shown_;
  ::Engine::Event<> hidden_;
  ::Engine::Event<> showFailed_;
  ::Engine::Event<> clicked_;
  std::mutex listenerMutex_;
  std::shared_ptr<::Android::AndroidJavaProxy> listener_;
};

}  // namespace Tamrel::CrossPromo
