// The interstitial mechanism: pacing between mediation and cross-promotion interstitials.
#include "kit/ads/mechanisms/InterstitialMechanism.h"

#include <memory>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Milestones.h"
#include "kit/ads/mechanisms/BannerMechanism.h"
#include "kit/ads/mechanisms/ParameterParsing.h"

namespace Vantorq::HyperCasual {
namespace {

// Serves each show request from the ads provider or from a held cross-promotion ad, and passes the
// outcome on through one set of events. Create only builds the component: Initialize must then
// bring in the parameters and SetAdsProvider the provider. ShowInterstitial decides from the
// interval, the cap and the count of provider ads since the last cross-promotion one, which
// GetConfiguration and earlier shows leave behind. A cross-promotion ad serves one show: its
// hidden or failed report starts a routine that waits a frame, destroys the ad and raises the
// close or fail event.
constexpr std::string_view Milestone = "ads";
using Tamrel::CrossPromo::AdUnit;

}  // namespace

InterstitialMechanism::InterstitialMechanism(AdMechanismServices services) : services_(std::move(services)) {}

InterstitialMechanism* InterstitialMechanism::Create(::Engine::Transform* parent, AdMechanismServices services) {
  auto* object = ::Engine::GameObject::Create("InterstitialMechanism");
  if (parent) object->transform()->SetParent(parent, false);
  return object->AddComponent<InterstitialMechanism>(std::move(services));
}

void InterstitialMechanism::Initialize() {
  // The parameters are read on every call, but the guard below lets the subscriptions happen once,
  // so a repeated Initialize cannot make one fetch run GetConfiguration twice. An empty map will
  // do, because the values come from Parameter and not from the argument.
  if (services_.isRemoteConfigLoaded && services_.isRemoteConfigLoaded()) GetConfiguration({});
  if (subscribed_) return;
  subscribed_ = true;
  if (services_.remoteConfigLoadingSucceeded) {
    if (auto* succeeded = services_.remoteConfigLoadingSucceeded()) {
      *succeeded += ::Engine::Delegate<const AdMechanismServices::RemoteConfigMap&>(this, &InterstitialMechanism::GetConfiguration);
    }
  }
  if (services_.coreWillDeinitialize) {
    *services_.coreWillDeinitialize += ::Engine::Delegate<>(this, &InterstitialMechanism::DeinitializeCrossPromo);
  }
}

// Undoes Initialize and SetAdsProvider: each -= names the same object and method as its +=, so
// that no event is left pointing at the destroyed component.
void InterstitialMechanism::OnDestroy() {
  if (subscribed_) {
    if (services_.remoteConfigLoadingSucceeded) {
      if (auto* succeeded = services_.remoteConfigLoadingSucceeded()) {
        *succeeded -= ::Engine::Delegate<const AdMechanismServices::RemoteConfigMap&>(this, &InterstitialMechanism::GetConfiguration);
      }
    }
    if (services_.coreWillDeinitialize) {
      *services_.coreWillDeinitialize -= ::Engine::Delegate<>(this, &InterstitialMechanism::DeinitializeCrossPromo);
    }
    subscribed_ = false;
  }
  // Null when no provider was set, or when it was a scene component that has since been destroyed;
  // its events must not be touched then.
  if (auto* provider = adsProvider.get()) {
    provider->EndOfAdEvent() -= ::Engine::Delegate<>(this, &InterstitialMechanism::OnInterstitialClose);
    provider->InterstitialClickedEvent() -= ::Engine::Delegate<>(this, &InterstitialMechanism::OnInterstitialClick);
    provider->InterstitialDisplayEvent() -= ::Engine::Delegate<std::string>(this, &InterstitialMechanism::OnInterstitialDisplay);
    provider->AdFailEvent() -= ::Engine::Delegate<>(this, &InterstitialMechanism::OnInterstitialFail);
  }
  // Only unsubscribed: the core's shut-down destroys the ad while the services still run.
  cpInterstitial.StopForwarding();
}

std::string InterstitialMechanism::Parameter(const std::string& key) const {
  return services_.getParameter ? services_.getParameter(key) : std::string();
}

// An empty parameter leaves the earlier value in place. firstNonCPFired is only ever raised here,
// never lowered, and must be settled before the interval is handled, since the preload below
// depends on it.
void InterstitialMechanism::GetConfiguration(const AdMechanismServices::RemoteConfigMap& /*ignored*/) {
  if (Parameter("CpInterstitialPossibleFirst") == "TRUE") firstNonCPFired = true;
  if (const auto interval = Parameter("QuibInterstitialInterval"); !interval.empty()) {
    const auto parsed = ParseInt32(interval);
    // "3" gives 3, while "3.5" or an overflowing number gives 0. Above 0 the interval sets the
    // turns; 0 means no turns but keeps the fallback; below 0 rules out turns, fallback and new
    // loads. It is stored before the preload because LoadCpInterstitial reads it.
    cpInterstitialInterval = parsed.ok() ? parsed.value() : 0;
    if (parsed.ok() && cpInterstitialInterval > 0 && !cpInterstitial && firstNonCPFired) LoadCpInterstitial();
  }
  if (const auto cap = Parameter("QuibInterstitialMaxNumber"); !cap.empty()) {
    const auto parsed = ParseInt32(cap);
    // Unreadable text means no cap (-1). A cap of 2 lets shows through at counts 0 and 1 and
    // refuses at 2; a cap of 0 refuses them all.
    cpInterstitialMaxNumber = parsed.ok() ? parsed.value() : -1;
  }
}

void InterstitialMechanism::SetAdsProvider(IAdsProvider* provider) {
  // The test asks for a living provider, so a new one is accepted after a scene-component provider
  // has been destroyed. Otherwise a second call must stop here, or the handlers would be
  // subscribed to two providers.
  if (adsProvider || !provider) return;
  adsProvider = ProviderRef(provider);
  provider->EndOfAdEvent() += ::Engine::Delegate<>(this, &InterstitialMechanism::OnInterstitialClose);
  provider->InterstitialClickedEvent() += ::Engine::Delegate<>(this, &InterstitialMechanism::OnInterstitialClick);
  provider->InterstitialDisplayEvent() += ::Engine::Delegate<std::string>(this, &InterstitialMechanism::OnInterstitialDisplay);
  provider->AdFailEvent() += ::Engine::Delegate<>(this, &InterstitialMechanism::OnInterstitialFail);
}

void InterstitialMechanism::StartCachingInterstitial() {
  if (auto* provider = adsProvider.get()) provider->StartCachingInterstitial();
}

// Not a pure query: when the provider has nothing and firstNonCPFired is set, it may load a
// cross-promotion ad, which then stays held for the next show.
bool InterstitialMechanism::IsInterstitialReady(const std::string& placement) {
  if (auto* provider = adsProvider.get(); provider && provider->IsInterstitialReady(placement)) return true;
  if (!firstNonCPFired) return false;
  return TakeOrLoadCpInterstitial();
}

void InterstitialMechanism::ShowInterstitial(const std::string& placement) {
  lastPlacement = placement;
  // With an interval of 3, the counter runs 0, 1, 2: the first two requests go to the provider
  // (0+1 and 1+1 are below 3) and the third is a cross-promotion turn (2+1), which sets the
  // counter back to 0.
  if (cpInterstitialInterval > 0 && normalAdsCounter + 1 >= cpInterstitialInterval) {
    // If no ad can be had or the cap is reached, the turn is not lost: the provider is tried
    // instead and the counter keeps growing, so the next request tries for a turn again.
    if (TakeOrLoadCpInterstitial() && CapAllows()) {
      firstNonCPFired = true;
      ShowCpInterstitial("turn");
      return;
    }
  }
  if (auto* provider = adsProvider.get(); provider && provider->IsInterstitialReady(placement)) {
    ++normalAdsCounter;
    ::Engine::Milestones::Write(Milestone, "interstitial '" + placement + "': mediation");
    provider->ShowAdWithLocation(placement);
    return;
  }
  if (cpInterstitialInterval >= 0 && TakeOrLoadCpInterstitial() && CapAllows()) {
    ShowCpInterstitial("fallback");
    return;
  }
  ::Engine::Milestones::Write(Milestone, "interstitial '" + placement + "': no ad");
  // Neither source had an ad. The failure is raised a frame later, so the caller's
  // ShowInterstitial has returned before its listeners run.
  if (isActiveAndEnabled()) StartCoroutine(FailNextFrame()).SetName("InterstitialMechanism.FailNextFrame");
}

// Callers must have made sure an ad is held. A fallback resets the turn count just as a turn does,
// and the show counts against the cap before its outcome is known, so one that fails is counted
// too.
void InterstitialMechanism::ShowCpInterstitial(const char* why) {
  normalAdsCounter = 0;
  ++cpInterstitialCounter;
  ::Engine::Milestones::Write(Milestone, "interstitial '" + lastPlacement + "': cross-promotion (" + why + ", " +
                                             std::to_string(cpInterstitialCounter) + " this run)");
  cpInterstitial->Show();
}

bool InterstitialMechanism::TakeOrLoadCpInterstitial() {
  if (!cpInterstitial) LoadCpInterstitial();
  return static_cast<bool>(cpInterstitial);
}

void InterstitialMechanism::LoadCpInterstitial() {
  if (cpInterstitialInterval < 0 || !services_.getCrossPromoAd) return;
  auto ad = services_.getCrossPromoAd(AdUnit::Interstitial);
  if (!ad) return;
  // A load replaces nothing: it only runs while no ad is held.
  cpInterstitial = HeldCrossPromoAd(std::move(ad));
  // The handlers hold a Ref to this component, so a call that was already queued does nothing once
  // the component is gone.
  cpInterstitial.Forward({.shown = WhileAlive(this, &InterstitialMechanism::OnCpInterstitialShown),
                          .hidden = WhileAlive(this, &InterstitialMechanism::OnCpInterstitialHidden),
                          .showFailed = WhileAlive(this, &InterstitialMechanism::OnCpInterstitialFailed),
                          .clicked = WhileAlive(this, &InterstitialMechanism::OnInterstitialClick)});
  ::Engine::Milestones::Write(Milestone, "cross-promotion interstitial chosen");
}

void InterstitialMechanism::DestroyCpInterstitial() { cpInterstitial.DestroyAd(); }

// A close or fail routine still waiting its frame then finds another ad or none in cpInterstitial,
// and ends without raising an event.
void InterstitialMechanism::DeinitializeCrossPromo() { DestroyCpInterstitial(); }

void InterstitialMechanism::OnInterstitialClose() {
  ShowBannerAgain();
  InterstitialCloseEvent();
}

void InterstitialMechanism::OnInterstitialDisplay(std::string placement) { InterstitialDisplayEvent(placement); }

void InterstitialMechanism::OnInterstitialClick() { InterstitialClickEvent(); }

void InterstitialMechanism::OnInterstitialFail() { InterstitialFailEvent(); }

void InterstitialMechanism::OnCpInterstitialShown() {
  ::Engine::Milestones::Write(Milestone, "cross-promotion interstitial shown");
  // Remembered only if a banner was really showing, so that closing the ad does not bring up one
  // that was off.
  if (BannerMechanism::BannerOnScreen()) {
    HideBannerForAd();
    showBannerAgain = true;
  }
  // The ad's own event carries no placement, so the one from the latest ShowInterstitial is
  // reported.
  InterstitialDisplayEvent(lastPlacement);
}

void InterstitialMechanism::OnCpInterstitialHidden() {
  if (isActiveAndEnabled()) StartCoroutine(CpInterstitialHidden()).SetName("InterstitialMechanism.CpInterstitialHidden");
}

void InterstitialMechanism::OnCpInterstitialFailed() {
  if (isActiveAndEnabled()) StartCoroutine(CpInterstitialFailed()).SetName("InterstitialMechanism.CpInterstitialFailed");
}

::Engine::Routine InterstitialMechanism::CpInterstitialHidden() {
  // Held, so that its address cannot pass to an ad loaded meanwhile.
  const std::shared_ptr<Tamrel::CrossPromo::IAd> hidden = cpInterstitial.shared();
  co_await ::Engine::NextFrame();
  // A second report of the same close (or one after the core shut down) changes nothing.
  if (!hidden || cpInterstitial.shared() != hidden) co_return;
  ::Engine::Milestones::Write(Milestone, "cross-promotion interstitial closed");
  // The used ad goes before the close event is raised, so a listener that asks for the next
  // interstitial gets a fresh load and not this one. Nothing is preloaded here; the next readiness
  // check or show does that.
  DestroyCpInterstitial();
  ShowBannerAgain();
  InterstitialCloseEvent();
}

::Engine::Routine InterstitialMechanism::CpInterstitialFailed() {
  const std::shared_ptr<Tamrel::CrossPromo::IAd> failed = cpInterstitial.shared();
  co_await ::Engine::NextFrame();
  // When two failure reports arrive for one ad, the first routine destroys it and the second stops
  // here, so a single fail event is raised.
  if (!failed || cpInterstitial.shared() != failed) co_return;
  ::Engine::Milestones::Write(Milestone, "cross-promotion interstitial failed to show");
  DestroyCpInterstitial();
  InterstitialFailEvent();
}

::Engine::Routine InterstitialMechanism::FailNextFrame() {
  co_await ::Engine::NextFrame();
  InterstitialFailEvent();
}

void InterstitialMechanism::ShowBannerAgain() {
  // Provider closes come through here too. They leave the banner alone unless a cross-promotion ad
  // had hidden it, and clearing the flag makes one hide lead to one show.
  if (!showBannerAgain) return;
  showBannerAgain = false;
  if (services_.showBanner) {
    services_.showBanner();
  } else if (auto* banner = BannerMechanism::Instance()) {
    banner->ShowBanner();
  }
}

void InterstitialMechanism::HideBannerForAd() {
  if (services_.hideBanner) {
    services_.hideBanner();
  } else if (auto* banner = BannerMechanism::Instance()) {
    banner->HideBanner(true);
  }
}

}  // namespace Vantorq::HyperCasual
