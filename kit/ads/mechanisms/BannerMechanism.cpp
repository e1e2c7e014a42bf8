// The banner mechanism: the banner slot, its rotation between sources and its full-screen pauses.
#include "kit/ads/mechanisms/BannerMechanism.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Time.h"
#include "kit/ads/mechanisms/ParameterParsing.h"

namespace Vantorq::HyperCasual {
namespace {

// Keeps one banner slot filled from the ads provider or a cross-promotion ad. ShowBanner picks the
// source from the running count and restarts the timer; once that passes refreshTimer, Update asks
// ReloadBanners to hide the banner and show the next. bannerShouldBeShowed holds the game's wish
// and survives HideBanner(false), so AfterFullscreenAd can bring the banner back, while
// interstitialOnScreen blocks ShowBanner in between.
constexpr std::string_view Milestone = "ads";
using Tamrel::CrossPromo::AdUnit;

float Now() { return ::Engine::Time::realtimeSinceStartup(); }

}  // namespace

::Engine::Ref<BannerMechanism> BannerMechanism::instance;

BannerMechanism::BannerMechanism(AdMechanismServices services) : services_(std::move(services)) {}

BannerMechanism* BannerMechanism::Create(::Engine::Transform* parent, AdMechanismServices services) {
  auto* object = ::Engine::GameObject::Create("BannerMechanism");
  if (parent) object->transform()->SetParent(parent, false);
  return object->AddComponent<BannerMechanism>(std::move(services));
}

bool BannerMechanism::BannerOnScreen() {
  const auto* mechanism = Instance();
  return mechanism && mechanism->bannerOnScreen;
}

void BannerMechanism::Awake() {
  instance = this;
  // A second Awake must not add the handlers again, or AfterFullscreenAd would run twice for one
  // event.
  if (subscribed_) return;
  subscribed_ = true;
  for (auto* ended : services_.fullscreenAdEnded) {
    if (ended) *ended += ::Engine::Delegate<>(this, &BannerMechanism::AfterFullscreenAd);
  }
}

void BannerMechanism::OnDestroy() {
  if (subscribed_) {
    for (auto* ended : services_.fullscreenAdEnded) {
      if (ended) *ended -= ::Engine::Delegate<>(this, &BannerMechanism::AfterFullscreenAd);
    }
    subscribed_ = false;
  }
  // The provider can outlive this component, so its event must not keep a delegate to it.
  if (auto* provider = adsProvider.get()) provider->BannerShowEvent() -= ::Engine::Delegate<>(this, &BannerMechanism::CatchBanner);
  currentlyDisplayedCrossPromoBanner.StopForwarding();
  // A newer mechanism may have taken over the instance, and that registration must stay.
  if (instance.get() == this) instance = nullptr;
}

void BannerMechanism::Update() {
  if (timerRunning && Now() - timer > refreshTimer) ReloadBanners();
}

std::string BannerMechanism::Parameter(const std::string& key) const {
  return services_.getParameter ? services_.getParameter(key) : std::string();
}

void BannerMechanism::ShowBanner() {
  const bool adsReady = services_.adsInitializationComplete && services_.adsInitializationComplete();
  if (!adsReady || bannerOnScreen || interstitialOnScreen) return;
  // HideBanner clears the wish and stops the timer, so both are set after it.
  HideBanner(true);
  bannerShouldBeShowed = true;
  ReadRefreshTime();
  timerRunning = true;
  timer = Now();
  ReadInterval();

  // With interval 3, counts 0, 3 and 6 go to cross-promotion and the rest to the provider. Testing
  // for a positive interval first also keeps zero out of the modulo.
  if (interval > 0 && count % interval == 0) {
    ShowCrossPromoBanner();
    return;
  }
  if (auto* provider = adsProvider.get()) {
    ::Engine::Milestones::Write(Milestone, "banner " + std::to_string(count + 1) + ": mediation");
    provider->ShowBanner();
    bannerOnScreen = true;
    ++count;
    return;
  }
  // The flag keeps repeated requests from starting a second waiting coroutine.
  if (!bannerQueued) {
    bannerQueued = true;
    ::Engine::Milestones::Write(Milestone, "banner queued until the ads provider is set");
    if (isActiveAndEnabled()) StartCoroutine(ShowWhenProviderSet()).SetName("BannerMechanism.ShowWhenProviderSet");
  }
}

void BannerMechanism::ReadRefreshTime() {
  const std::string text = Parameter("BannerRefreshTime");
  if (text.empty()) {
    refreshTimer = DefaultRefreshSeconds;
    return;
  }
  // Text that does not parse leaves the earlier period in place; on the first read that is 0,
  // which the last check turns into the default.
  if (const auto parsed = ParseFloat(text); parsed.ok()) {
    refreshTimer = parsed.value();
  } else {
    ::Engine::Debug::LogWarning("quib banner time refresh parse error: " + parsed.error(), this);
  }
  // A negative period would rotate the banner every frame; it is taken like 0.
  if (refreshTimer <= 0.0f) refreshTimer = DefaultRefreshSeconds;
}

void BannerMechanism::ReadInterval() {
  const std::string text = Parameter("QuibBannerInterval");
  if (text.empty()) {
    interval = 0;
    return;
  }
  const auto parsed = ParseInt32(text);
  if (!parsed.ok()) ::Engine::Debug::LogWarning("quib banner interval parse error: " + parsed.error(), this);
  // A failed parse counts as 0, which turns off both cross-promotion banners and rotation.
  interval = parsed.ok() ? parsed.value() : 0;
}

void BannerMechanism::ShowCrossPromoBanner() {
  // Set even when no ad turns out to be ready, so that CatchBanner also keeps the provider's
  // banner out of a slot left empty.
  quibOnScreen = true;
  // An ad that was only hidden is still held and is used again before a new one is requested.
  if (!currentlyDisplayedCrossPromoBanner && services_.getCrossPromoAd) {
    if (auto ad = services_.getCrossPromoAd(AdUnit::Banner)) {
      currentlyDisplayedCrossPromoBanner = HeldCrossPromoAd(std::move(ad));
      ::Engine::Milestones::Write(Milestone, "cross-promotion banner chosen");
    }
  }
  if (currentlyDisplayedCrossPromoBanner) {
    ::Engine::Milestones::Write(Milestone, "banner " + std::to_string(count + 1) + ": cross-promotion");
    HeldCrossPromoAd::Handlers forward;
    forward.shown = WhileAlive(this, &BannerMechanism::OnCrossPromoBannerShown);
    // Forwarding starts before Show so that the shown event cannot be missed.
    currentlyDisplayedCrossPromoBanner.Forward(std::move(forward));
    currentlyDisplayedCrossPromoBanner->Show();
  } else {
    // The slot stays empty until the next refresh.
    ::Engine::Milestones::Write(Milestone, "banner " + std::to_string(count + 1) + ": cross-promotion, none ready");
  }
  if (auto* provider = adsProvider.get()) provider->HideBanner();
  bannerOnScreen = true;
  ++count;
}

void BannerMechanism::HideBanner(bool userAction) {
  // Adds the time since the slot was last filled, so the total spans several showings of the same
  // ad.
  if (quibOnScreen) quibBannerTime += Now() - timer;
  if (userAction) bannerShouldBeShowed = false;
  bannerOnScreen = false;
  quibOnScreen = false;
  timerRunning = false;
  if (currentlyDisplayedCrossPromoBanner) {
    currentlyDisplayedCrossPromoBanner.StopForwarding();
    // With a refresh time of 20, an ad hidden after 12 seconds is kept; 9 more seconds make 21,
    // and the next hide destroys it and restarts the total.
    if (quibBannerTime > refreshTimer) {
      ::Engine::Milestones::Write(Milestone, "cross-promotion banner closed for good");
      currentlyDisplayedCrossPromoBanner.DestroyAd();
      quibBannerTime = 0.0f;
    } else {
      currentlyDisplayedCrossPromoBanner->Hide();
    }
  }
  if (auto* provider = adsProvider.get()) provider->HideBanner();
}

void BannerMechanism::SetAdsProvider(IAdsProvider* provider) {
  // The old subscription goes first, so setting the same provider again still leaves just one.
  if (auto* previous = adsProvider.get()) previous->BannerShowEvent() -= ::Engine::Delegate<>(this, &BannerMechanism::CatchBanner);
  adsProvider = ProviderRef(provider);
  if (provider) provider->BannerShowEvent() += ::Engine::Delegate<>(this, &BannerMechanism::CatchBanner);
}

void BannerMechanism::FullscreenAdShowed() {
  // Set even with no banner up, so that a ShowBanner call during the full-screen ad is refused.
  interstitialOnScreen = true;
  if (bannerOnScreen) HideBanner(false);
}

void BannerMechanism::AfterFullscreenAd() {
  interstitialOnScreen = false;
  if (bannerShouldBeShowed && !bannerOnScreen) ShowBanner();
}

void BannerMechanism::ReloadBanners() {
  // Without an interval the current banner simply stays.
  if (interval == 0) return;
  // The wish is kept because ShowBanner may refuse, and AfterFullscreenAd can then still restore
  // the banner.
  HideBanner(false);
  ShowBanner();
}

void BannerMechanism::OnCrossPromoBannerShown() {
  ::Engine::Milestones::Write(Milestone, "cross-promotion banner shown");
  BannerShown();
}

void BannerMechanism::CatchBanner() {
  // The provider's banner may appear after the slot went to cross-promotion; hiding it keeps the
  // two from overlapping.
  if (!quibOnScreen) return;
  if (auto* provider = adsProvider.get()) provider->HideBanner();
}

::Engine::Routine BannerMechanism::ShowWhenProviderSet() {
  while (true) {
    // Real time is used so that the wait goes on while game time is paused.
    co_await ::Engine::WaitForSecondsRealtime(1.0f);
    if (auto* provider = adsProvider.get()) {
      provider->ShowBanner();
      bannerQueued = false;
      co_return;
    }
  }
}

}  // namespace Vantorq::HyperCasual
