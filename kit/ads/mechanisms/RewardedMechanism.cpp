// The rewarded mechanism: pacing between mediation and cross-promotion rewarded ads.
#include "kit/ads/mechanisms/RewardedMechanism.h"

#include <memory>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Milestones.h"
#include "kit/ads/mechanisms/ParameterParsing.h"

namespace Vantorq::HyperCasual {
namespace {

// Serves each rewarded request from the ads provider or from a held cross-promotion ad, and turns
// the result of either into the same display, success, cancel and fail events. After Create,
// Initialize supplies the parameters and SetAdsProvider the provider, whose events feed the
// OnVideo methods directly. ShowRewarded picks the source using the interval, the cap and the
// running counters. When a cross-promotion ad closes or fails, a routine waits a frame, reports
// the outcome, destroys the ad and tries to load its successor.
constexpr std::string_view Milestone = "ads";
using Tamrel::CrossPromo::AdUnit;
using RemoteConfigMap = AdMechanismServices::RemoteConfigMap;

}  // namespace

RewardedMechanism::RewardedMechanism(AdMechanismServices services) : services_(std::move(services)) {}

RewardedMechanism* RewardedMechanism::Create(::Engine::Transform* parent, AdMechanismServices services) {
  auto* object = ::Engine::GameObject::Create("RewardedMechanism");
  if (parent) object->transform()->SetParent(parent, false);
  return object->AddComponent<RewardedMechanism>(std::move(services));
}

void RewardedMechanism::Initialize() {
  // Covers a configuration that arrived before this call, for which the success event subscribed
  // below may not come again. It sits ahead of the guard, so calling Initialize again rereads the
  // parameters without subscribing twice.
  if (services_.isRemoteConfigLoaded && services_.isRemoteConfigLoaded()) GetConfiguration({});
  if (subscribed_) return;
  subscribed_ = true;
  if (services_.remoteConfigLoadingSucceeded) {
    if (auto* succeeded = services_.remoteConfigLoadingSucceeded()) {
      *succeeded += ::Engine::Delegate<const RemoteConfigMap&>(this, &RewardedMechanism::GetConfiguration);
    }
  }
  if (services_.coreWillDeinitialize) {
    *services_.coreWillDeinitialize += ::Engine::Delegate<>(this, &RewardedMechanism::DeinitializeCrossPromo);
  }
}

// Takes back every subscription made by Initialize and SetAdsProvider, each with the object and
// method it was added with. Without this the core or the provider would call a destroyed
// component.
void RewardedMechanism::OnDestroy() {
  if (subscribed_) {
    if (services_.remoteConfigLoadingSucceeded) {
      if (auto* succeeded = services_.remoteConfigLoadingSucceeded()) {
        *succeeded -= ::Engine::Delegate<const RemoteConfigMap&>(this, &RewardedMechanism::GetConfiguration);
      }
    }
    if (services_.coreWillDeinitialize) {
      *services_.coreWillDeinitialize -= ::Engine::Delegate<>(this, &RewardedMechanism::DeinitializeCrossPromo);
    }
    subscribed_ = false;
  }
  if (auto* provider = adsProvider.get()) {
    provider->VideoCachedSuccessfulEvent() -= ::Engine::Delegate<>(this, &RewardedMechanism::OnVideoCachedSuccessfulEvent);
    provider->VideoDisplayEvent() -= ::Engine::Delegate<std::string>(this, &RewardedMechanism::OnVideoDisplayEvent);
    provider->VideoSuccessEvent() -= ::Engine::Delegate<>(this, &RewardedMechanism::OnVideoSuccessEvent);
    provider->VideoFailEvent() -= ::Engine::Delegate<std::string>(this, &RewardedMechanism::OnVideoFailEvent);
    provider->VideoCanceledEvent() -= ::Engine::Delegate<>(this, &RewardedMechanism::OnVideoCanceledEvent);
    provider->VideoClickEvent() -= ::Engine::Delegate<>(this, &RewardedMechanism::OnVideoClickEvent);
  }
  // Only unsubscribed: the core's shut-down destroys the ad while the services still run.
  cpRewarded.StopForwarding();
}

std::string RewardedMechanism::Parameter(const std::string& key) const {
  return services_.getParameter ? services_.getParameter(key) : std::string();
}

// Runs at start and after each successful fetch, so it must cope with an ad already held: the
// values change, but a held ad is kept. Empty parameters change nothing.
void RewardedMechanism::GetConfiguration(const RemoteConfigMap& /*ignored*/) {
  if (Parameter("CpRewardedPossibleFirst") == "TRUE") firstNonCPFired = true;
  if (const auto interval = Parameter("QuibRewardedInterval"); !interval.empty()) {
    const auto parsed = ParseInt32(interval);
    // " +4 " is read as 4, and "four" becomes 0, which stops the turns but not the fallback. "-1"
    // is a valid value that stops both and keeps LoadCpRewarded from fetching. The assignment
    // comes before the load, which checks this field.
    cpRewardedInterval = parsed.ok() ? parsed.value() : 0;
    // Preloads for the coming turn, but only once firstNonCPFired is set, either by the parameter
    // above or by a provider video shown earlier.
    if (parsed.ok() && cpRewardedInterval > 0 && !cpRewarded && firstNonCPFired) LoadCpRewarded();
  }
  if (const auto cap = Parameter("QuibRewardedMaxNumber"); !cap.empty()) {
    const auto parsed = ParseInt32(cap);
    // A bad value lifts the cap and does not block the ads: CapAllows treats anything below 0 as
    // unlimited.
    cpRewardedMaxNumber = parsed.ok() ? parsed.value() : -1;
  }
}

void RewardedMechanism::SetAdsProvider(IAdsProvider* provider) {
  // A provider that was a destroyed scene component counts as none, so it can be replaced; a
  // living one cannot, which keeps each handler subscribed to a single provider.
  if (adsProvider || !provider) return;
  adsProvider = ProviderRef(provider);
  provider->VideoCachedSuccessfulEvent() += ::Engine::Delegate<>(this, &RewardedMechanism::OnVideoCachedSuccessfulEvent);
  provider->VideoDisplayEvent() += ::Engine::Delegate<std::string>(this, &RewardedMechanism::OnVideoDisplayEvent);
  provider->VideoSuccessEvent() += ::Engine::Delegate<>(this, &RewardedMechanism::OnVideoSuccessEvent);
  provider->VideoFailEvent() += ::Engine::Delegate<std::string>(this, &RewardedMechanism::OnVideoFailEvent);
  provider->VideoCanceledEvent() += ::Engine::Delegate<>(this, &RewardedMechanism::OnVideoCanceledEvent);
  provider->VideoClickEvent() += ::Engine::Delegate<>(this, &RewardedMechanism::OnVideoClickEvent);
}

bool RewardedMechanism::IsRewardedReady(const std::string& placement, bool crossPromoAllowed) {
  if (auto* provider = adsProvider.get(); provider && provider->IsVideoAvailable(placement)) return true;
  if (!firstNonCPFired) return false;
  // crossPromoAllowed governs loading only: with false no new ad is fetched, yet one that is
  // already held still makes the answer true.
  if (crossPromoAllowed && !cpRewarded) LoadCpRewarded();
  return static_cast<bool>(cpRewarded);
}

// Asks the provider alone, so a cross-promotion ad on screen does not make this true.
bool RewardedMechanism::IsRewardedShowed() {
  auto* provider = adsProvider.get();
  return provider && provider->IsVideoShowed();
}

void RewardedMechanism::ShowRewarded(const std::string& placement) {
  lastPlacement = placement;
  // An interval of 2 alternates: at counter 0 the provider is used (0+1 is below 2), at 1 the
  // cross-promotion ad is due (1+1) and the counter returns to 0. An interval of 1 makes every
  // request a turn.
  if (cpRewardedInterval > 0 && normalAdsCounter + 1 >= cpRewardedInterval) {
    // A turn that cannot be served falls through to the provider without touching the counter, so
    // it stays due on the following request.
    if (TakeOrLoadCpRewarded() && CapAllows()) {
      ShowCpRewarded("turn");
      return;
    }
  }
  if (auto* provider = adsProvider.get(); provider && provider->IsVideoAvailable(placement)) {
    // From the first provider video on, IsRewardedReady may count a cross-promotion ad and
    // GetConfiguration may preload one.
    firstNonCPFired = true;
    ++normalAdsCounter;
    ::Engine::Milestones::Write(Milestone, "rewarded '" + placement + "': mediation");
    provider->ShowVideo(placement);
    return;
  }
  // Reached when the provider has no video. An interval of 0 still passes here, although it has no
  // turns; the cap applies as it does to a turn.
  if (cpRewardedInterval >= 0 && TakeOrLoadCpRewarded() && CapAllows()) {
    ShowCpRewarded("fallback");
    return;
  }
  ::Engine::Milestones::Write(Milestone, "rewarded '" + placement + "': no ad");
  // The wait lets ShowRewarded return before the fail event reaches its caller.
  if (isActiveAndEnabled()) StartCoroutine(FailNextFrame()).SetName("RewardedMechanism.FailNextFrame");
}

// Needs a held ad, which both callers check through TakeOrLoadCpRewarded. The counters move before
// Show(), so a show that later fails has still used up one of the capped shows and restarted the
// interval.
void RewardedMechanism::ShowCpRewarded(const char* why) {
  normalAdsCounter = 0;
  ++cpRewardedCounter;
  ::Engine::Milestones::Write(Milestone, "rewarded '" + lastPlacement + "': cross-promotion (" + why + ", " +
                                             std::to_string(cpRewardedCounter) + " this run)");
  cpRewarded->Show();
}

bool RewardedMechanism::TakeOrLoadCpRewarded() {
  if (!cpRewarded) LoadCpRewarded();
  return static_cast<bool>(cpRewarded);
}

void RewardedMechanism::LoadCpRewarded() {
  // A negative interval switches loading off here for every caller: readiness check, show,
  // configuration and the reload after use.
  if (cpRewardedInterval < 0 || !services_.getCrossPromoAd) return;
  auto ad = services_.getCrossPromoAd(AdUnit::Rewarded);
  // With no ad on offer cpRewarded stays empty, and the next caller that needs one tries again.
  if (!ad) return;
  cpRewarded = HeldCrossPromoAd(std::move(ad));
  cpRewarded.Forward({.shown = WhileAlive(this, &RewardedMechanism::OnCpRewardedShown),
                      .hidden = WhileAlive(this, &RewardedMechanism::OnCpRewardedHidden),
                      .showFailed = WhileAlive(this, &RewardedMechanism::OnCpRewardedFail),
                      .clicked = WhileAlive(this, &RewardedMechanism::OnVideoClickEvent)});
  ::Engine::Milestones::Write(Milestone, "cross-promotion rewarded chosen");
}

void RewardedMechanism::DestroyCpRewarded() { cpRewarded.DestroyAd(); }

// Empties cpRewarded, which also ends a routine waiting its frame: its comparison fails, so no
// outcome is reported and no new ad is loaded during the shut-down.
void RewardedMechanism::DeinitializeCrossPromo() { DestroyCpRewarded(); }

void RewardedMechanism::OnCpRewardedShown() {
  ::Engine::Milestones::Write(Milestone, "cross-promotion rewarded shown");
  OnVideoDisplayEvent(lastPlacement);
}

void RewardedMechanism::OnCpRewardedHidden() {
  if (isActiveAndEnabled()) StartCoroutine(CpRewardedHidden()).SetName("RewardedMechanism.CpRewardedHidden");
}

void RewardedMechanism::OnCpRewardedFail() {
  if (isActiveAndEnabled()) StartCoroutine(CpRewardedFailed()).SetName("RewardedMechanism.CpRewardedFailed");
}

::Engine::Routine RewardedMechanism::CpRewardedHidden() {
  // Held, so that its address cannot pass to an ad loaded meanwhile.
  const std::shared_ptr<Tamrel::CrossPromo::IAd> hidden = cpRewarded.shared();
  co_await ::Engine::NextFrame();
  // A second report of the same close (or one after the core shut down) grants nothing again.
  if (!hidden || cpRewarded.shared() != hidden) co_return;
  // Asked while the ad still exists, since it is destroyed further down. Without a rewardGranted
  // service the answer is no, and the close is reported as a cancel.
  const bool granted = services_.rewardGranted && services_.rewardGranted(*hidden);
  ::Engine::Milestones::Write(Milestone, granted ? "cross-promotion rewarded closed: reward granted"
                                                 : "cross-promotion rewarded closed: no reward");
  // One close gives one of the two events, never both, so a listener can settle the request on
  // whichever arrives.
  if (granted) {
    OnVideoSuccessEvent();
  } else {
    OnVideoCanceledEvent();
  }
  DestroyCpRewarded();
  // Loading must follow the destroy, because LoadCpRewarded overwrites the held ad without
  // checking for one.
  LoadCpRewarded();
}

::Engine::Routine RewardedMechanism::CpRewardedFailed() {
  const std::shared_ptr<Tamrel::CrossPromo::IAd> failed = cpRewarded.shared();
  co_await ::Engine::NextFrame();
  // A repeated failure report, or a shut-down during the wait, leaves a different ad or none in
  // cpRewarded, and the routine must not destroy what it did not start with.
  if (!failed || cpRewarded.shared() != failed) co_return;
  ::Engine::Milestones::Write(Milestone, "cross-promotion rewarded failed to show");
  OnVideoFailEvent(lastPlacement);
  DestroyCpRewarded();
  LoadCpRewarded();
}

::Engine::Routine RewardedMechanism::FailNextFrame() {
  co_await ::Engine::NextFrame();
  OnVideoFailEvent(lastPlacement);
}

// These are virtual, and a call through a member pointer still reaches the override, so a subclass
// sees provider and cross-promotion outcomes alike. An override that does not call the base method
// keeps the event from being raised.
void RewardedMechanism::OnVideoCachedSuccessfulEvent() { VideoCachedSuccessfulEvent(); }
void RewardedMechanism::OnVideoDisplayEvent(std::string placement) { VideoDisplayEvent(placement); }
void RewardedMechanism::OnVideoSuccessEvent() { VideoSuccessEvent(); }
void RewardedMechanism::OnVideoFailEvent(std::string placement) { VideoFailEvent(placement); }
void RewardedMechanism::OnVideoCanceledEvent() { VideoCanceledEvent(); }
void RewardedMechanism::OnVideoClickEvent() { VideoClickEvent(); }

}  // namespace Vantorq::HyperCasual
