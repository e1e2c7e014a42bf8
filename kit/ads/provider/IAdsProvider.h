// The ad mechanisms' only view of the ad mediation: its events (one per thing that happens to an
// interstitial, a rewarded video or a banner) and the operations that load and show them.
#pragma once

#include <string>

#include "engine/async/Event.h"

namespace Vantorq::HyperCasual {

class IAdsProvider {
 public:
  virtual ~IAdsProvider() = default;

  // An interstitial that was being shown failed to show.
  virtual ::Engine::Event<>& AdFailEvent() = 0;
  // A shown interstitial was closed.
  virtual ::Engine::Event<>& EndOfAdEvent() = 0;
  virtual ::Engine::Event<>& InterstitialCachedSuccessfulEvent() = 0;
  virtual ::Engine::Event<>& InterstitialCachedFailEvent() = 0;
  // (placement)
  virtual ::Engine::Event<std::string>& InterstitialDisplayEvent() = 0;
  virtual ::Engine::Event<>& InterstitialClickedEvent() = 0;
  // An interstitial load is requested from the mediation.
  virtual ::Engine::Event<>& GetInterstitialRequestEvent() = 0;
  // Rewarded availability became true / false.
  virtual ::Engine::Event<>& VideoCachedSuccessfulEvent() = 0;
  virtual ::Engine::Event<>& VideoCachedFailEvent() = 0;
  // (placement)
  virtual ::Engine::Event<std::string>& VideoDisplayEvent() = 0;
  // A rewarded video closed after granting its reward.
  virtual ::Engine::Event<>& VideoSuccessEvent() = 0;
  // (placement)
  virtual ::Engine::Event<std::string>& VideoFailEvent() = 0;
  // A rewarded video closed without reward.
  virtual ::Engine::Event<>& VideoCanceledEvent() = 0;
  virtual ::Engine::Event<>& VideoClickEvent() = 0;
  // A rewarded video is about to be shown.
  virtual ::Engine::Event<>& GetVideoRequestEvent() = 0;
  // A banner was loaded or displayed.
  virtual ::Engine::Event<>& BannerShowEvent() = 0;
  // One frame after the banner was hidden.
  virtual ::Engine::Event<>& BannerHideEvent() = 0;
  // A banner load failed.
  virtual ::Engine::Event<>& BannerIsNotShownEvent() = 0;
  // (network name)
  virtual ::Engine::Event<std::string>& ClickOnBannerEvent() = 0;

  virtual void Initialize(bool autoInterstitialCaching) = 0;
  virtual void SetConsent(bool hasConsent) = 0;
  virtual void StartCachingInterstitial() = 0;
  virtual bool IsInterstitialReady(const std::string& placement) = 0;
  virtual void ShowAdWithLocation(const std::string& placement) = 0;
  virtual bool IsVideoAvailable(const std::string& placement) = 0;
  virtual bool IsVideoShowed() = 0;
  virtual void ShowVideo(const std::string& placement) = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
};

}  // namespace Vantorq::HyperCasual
