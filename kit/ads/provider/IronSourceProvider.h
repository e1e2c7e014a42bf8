// IronSourceProvider: the ad mechanisms' adapter over the mediation SDK. It turns the SDK's
// callbacks into IAdsProvider's events, keeps one state machine per format (one interstitial
// load in flight, retried with a growing delay; the rewarded video; the banner), passes consent
// and segment data to the SDK, and forwards every paid impression to the impression tracker and
// the analytics and attribution services.
//
// A component on the scene object "IronSourceProvider", created by the facade, which calls
// SetConsent and then Initialize. Main thread only; the SDK's impression callback may arrive on
// another thread and is handed over to the main thread here. The app key goes to the SDK and the
// ad-quality SDK and nowhere else.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/async/Event.h"
#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "kit/ads/provider/IAdsProvider.h"
#include "kit/ads/provider/IronSourceProviderServices.h"

namespace Engine {
class Transform;
namespace Mediation {
struct ImpressionData;
}
}  // namespace Engine

namespace Vantorq::HyperCasual {

class AdImpressionTracker;

class IronSourceProvider : public ::Engine::Component, public IAdsProvider {
 public:
  static constexpr float ResetAdsCacheTime = 5.0f;
  static constexpr std::string_view AdMediationName = "IronSource";
  static constexpr std::string_view CustomSegmentNamePrefix = "ironsource_custom_segment_name_";
  static constexpr std::string_view CustomSegmentValuePrefix = "ironsource_custom_segment_value_";
  static constexpr std::string_view ShowedVideoKey = "zelsdk_showed_video";
  static constexpr std::string_view CanceledVideoKey = "zelsdk_canceled_video";

  explicit IronSourceProvider(IronSourceProviderServices services);
  ~IronSourceProvider() override;
  IronSourceProvider(const IronSourceProvider&) = delete;
  IronSourceProvider& operator=(const IronSourceProvider&) = delete;

  // Creates the scene object "IronSourceProvider" under `parent` (none: at the root) with the adapter.
  static IronSourceProvider* Create(::Engine::Transform* parent, IronSourceProviderServices services);

  ::Engine::Event<>& AdFailEvent() override { return adFailEvent_; }
  ::Engine::Event<>& EndOfAdEvent() override { return endOfAdEvent_; }
  ::Engine::Event<>& InterstitialCachedSuccessfulEvent() override { return interstitialCachedSuccessfulEvent_; }
  ::Engine::Event<>& InterstitialCachedFailEvent() override { return interstitialCachedFailEvent_; }
  ::Engine::Event<std::string>& InterstitialDisplayEvent() override { return interstitialDisplayEvent_; }
  ::Engine::Event<>& InterstitialClickedEvent() override { return interstitialClickedEvent_; }
  ::Engine::Event<>& GetInterstitialRequestEvent() override { return getInterstitialRequestEvent_; }
  ::Engine::Event<>& VideoCachedSuccessfulEvent() override { return videoCachedSuccessfulEvent_; }
  ::Engine::Event<>& VideoCachedFailEvent() override { return videoCachedFailEvent_; }
  ::Engine::Event<std::string>& VideoDisplayEvent() override { return videoDisplayEvent_; }
  ::Engine::Event<>& VideoSuccessEvent() override { return videoSuccessEvent_; }
  ::Engine::Event<std::string>& VideoFailEvent() override { return videoFailEvent_; }
  ::Engine::Event<>& VideoCanceledEvent() override { return videoCanceledEvent_; }
  ::Engine::Event<>& VideoClickEvent() override { return videoClickEvent_; }
  ::Engine::Event<>& GetVideoRequestEvent() override { return getVideoRequestEvent_; }
  ::Engine::Event<>& BannerShowEvent() override { return bannerShowEvent_; }
  ::Engine::Event<>& BannerHideEvent() override { return bannerHideEvent_; }
  ::Engine::Event<>& BannerIsNotShownEvent() override { return bannerIsNotShownEvent_; }
  ::Engine::Event<std::string>& ClickOnBannerEvent() override { return clickOnBannerEvent_; }

  void Initialize(bool autoInterstitialCaching) override;
  void SetConsent(bool hasConsent) override;
  void StartCachingInterstitial() override;
  bool IsInterstitialReady(const std::string& placement) override;
  void ShowAdWithLocation(const std::string& placement) override;
  bool IsVideoAvailable(const std::string& placement) override;
  bool IsVideoShowed() override;
  void ShowVideo(const std::string& placement) override;
  void ShowBanner() override;
  void HideBanner() override;

  // Raise-hooks of the rewarded events.
  virtual void OnGetVideoRequestEvent();
  virtual void OnVideoCachedSuccessfulEvent();
  virtual void OnVideoCachedFailEvent();
  virtual void OnVideoClickEvent();
  // Raises VideoDisplayEvent with the last rewarded placement.
  virtual void OnVideoDisplayEvent();

  // Consent to the audience network (when granted), the ad-quality SDK, the mediation SDK and
  // the "do_not_sell" metadata.
  void ChangeConsent(bool hasConsent);
  bool IsBannerShowed() const { return isBannerVisible && isBannerCached; }

  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Fields as the inspector would show them.
  bool wasRewarded = false;
  bool isVideoShowed = false;
  bool isBannerVisible = false;
  bool isBannerCached = false;
  bool bannerShowed = false;
  bool isBannerCaching = false;
  bool interstitialCaching = false;
  bool consent = false;
  bool isAdShow = false;
  bool whileCachingInterstitial = false;
  float lastInterstitialCacheTime = 0;
  float lastBannerCacheTime = 0;
  std::string lastInterstitialPlacement;
  std::string lastRewardedPlacement;
  AdImpressionTracker* impressionTracker = nullptr;
  float retryInterstitialAttempt = 0;
  bool ironSourceInitialized = false;

 private:
  class Callbacks;
  friend class Callbacks;

  std::string Parameter(std::string_view name) const;
  void WarnIfNoIdentifierConsent() const;
  void StartAdQuality(const std::string& appKey);
  void SendSegment();
  void LoadInterstitial();
  void LoadBanner();
  void HideBannerAd();

  ::Engine::Routine LoadInterstitialNextFrame();
  ::Engine::Routine RetryInterstitialAfter(float seconds);
  ::Engine::Routine RaiseVideoFailNextFrame();
  ::Engine::Routine FinishVideoAfterClose();
  ::Engine::Routine PollBannerLoad();
  ::Engine::Routine RaiseBannerHideNextFrame();
  ::Engine::Routine LoadBannerNextFrame();

  // Handlers of the SDK's callbacks, on the main thread.
  void CompleteIronSourceInitialization();
  void OnSegmentReceived(const std::string& segment);
  void OnInterstitialAdReady();
  void OnInterstitialAdLoadFailed();
  void OnInterstitialAdOpened();
  void OnInterstitialAdShowSucceeded();
  void OnInterstitialAdShowFailed();
  void OnInterstitialAdClicked();
  void OnInterstitialAdClosed();
  void OnRewardedVideoAdOpened();
  void OnRewardedVideoAdClosed();
  void OnRewardedVideoAdRewarded(const std::string& rewardName);
  void OnRewardedVideoAvailabilityChanged(bool available);
  void OnRewardedVideoAdShowFailed();
  void OnBannerAdLoaded();
  void OnBannerAdLoadFailed();
  void OnBannerAdClicked();
  void TrackImpression(const ::Engine::Mediation::ImpressionData& impression);

  IronSourceProviderServices services_;
  std::shared_ptr<Callbacks> callbacks_;

  ::Engine::Event<> adFailEvent_;
  ::Engine::Event<> endOfAdEvent_;
  ::Engine::Event<> interstitialCachedSuccessfulEvent_;
  ::Engine::Event<> interstitialCachedFailEvent_;
  ::Engine::Event<std::string> interstitialDisplayEvent_;
  ::Engine::Event<> interstitialClickedEvent_;
  ::Engine::Event<> getInterstitialRequestEvent_;
  ::Engine::Event<> videoCachedSuccessfulEvent_;
  ::Engine::Event<> videoCachedFailEvent_;
  ::Engine::Event<std::string> videoDisplayEvent_;
  ::Engine::Event<> videoSuccessEvent_;
  ::Engine::Event<std::string> videoFailEvent_;
  ::Engine::Event<> videoCanceledEvent_;
  ::Engine::Event<> videoClickEvent_;
  ::Engine::Event<> getVideoRequestEvent_;
  ::Engine::Event<> bannerShowEvent_;
  ::Engine::Event<> bannerHideEvent_;
  ::Engine::Event<> bannerIsNotShownEvent_;
  ::Engine::Event<std::string> clickOnBannerEvent_;
};

}  // namespace Vantorq::HyperCasual
