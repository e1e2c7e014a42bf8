// BannerMechanism: owns the single banner slot at the bottom of the screen. It alternates the
// mediation banner with cross-promotion banners by a count-based interval, rotates them on a
// real-time refresh timer, keeps the slot empty while a full-screen ad is on screen and brings
// the banner back afterwards when the game still wants it, and queues a show request that
// arrives before the ads provider exists.
//
// A component on the scene object "BannerMechanism", created by the facade; one per process,
// reachable through Instance(). Main thread only.
#pragma once

#include <string>

#include "engine/async/Event.h"
#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "kit/ads/mechanisms/AdMechanismServices.h"
#include "kit/ads/mechanisms/HeldCrossPromoAd.h"
#include "kit/ads/mechanisms/ProviderRef.h"

namespace Engine {
class Transform;
}

namespace Vantorq::HyperCasual {

class BannerMechanism : public ::Engine::Component {
 public:
  static constexpr float DefaultRefreshSeconds = 20.0f;

  explicit BannerMechanism(AdMechanismServices services);
  BannerMechanism(const BannerMechanism&) = delete;
  BannerMechanism& operator=(const BannerMechanism&) = delete;

  // Creates the scene object "BannerMechanism" under `parent` (none: at the root).
  static BannerMechanism* Create(::Engine::Transform* parent, AdMechanismServices services);
  // The live banner mechanism, or null.
  static BannerMechanism* Instance() { return instance.get(); }
  // The instance's banner of either source is the current banner.
  static bool BannerOnScreen();

  void ShowBanner();
  // `userAction`: the game no longer wants a banner; full-screen ads and refreshes keep the wish.
  void HideBanner(bool userAction);
  // Replaces the provider: the previous one's banner events are no longer heard.
  void SetAdsProvider(IAdsProvider* provider);
  IAdsProvider* AdsProvider() const { return adsProvider.get(); }
  // A full-screen ad starts: the banner leaves the screen until AfterFullscreenAd.
  void FullscreenAdShowed();
  void AfterFullscreenAd();
  // Rotates to the next banner (only with a non-zero interval).
  void ReloadBanners();

  // A cross-promotion banner was displayed.
  ::Engine::Event<> BannerShown;
  ::Engine::Event<>& BannerShowedEvent() { return BannerShown; }

  bool bannerOnScreen = false;
  bool bannerShouldBeShowed = false;
  int count = 0;
  int interval = 0;
  float timer = 0.0f;
  float refreshTimer = 0.0f;
  bool timerRunning = false;
  float quibBannerTime = 0.0f;
  bool quibOnScreen = false;
  bool interstitialOnScreen = false;
  bool bannerQueued = false;
  ProviderRef adsProvider;
  HeldCrossPromoAd currentlyDisplayedCrossPromoBanner;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Forgets the class-wide instance between independent runs in one process (tests only).
  static void ResetClassStateForTests() { instance = nullptr; }

 private:
  std::string Parameter(const std::string& key) const;
  void ReadRefreshTime();
  void ReadInterval();
  void ShowCrossPromoBanner();
  void OnCrossPromoBannerShown();
  void CatchBanner();
  ::Engine::Routine ShowWhenProviderSet();

  AdMechanismServices services_;
  bool subscribed_ = false;

  static ::Engine::Ref<BannerMechanism> instance;
};

}  // namespace Vantorq::HyperCasual
