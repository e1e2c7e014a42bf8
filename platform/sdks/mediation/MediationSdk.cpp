// The mediation SDK stand-in's agent: each operation checked against the state under its lock,
// a call log line for every call, and the reports to the engine log.
#include "sdks/mediation/MediationSdk.h"

#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "engine/async/MainThreadQueue.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "sdks/mediation/MediationState.h"
#include "sdks/PerRunInstance.h"

namespace Engine::Mediation {
namespace {

using Json = nlohmann::ordered_json;

std::string_view SizeName(BannerSize size) {
  switch (size) {
    case BannerSize::Banner:
      return "BANNER";
    case BannerSize::Large:
      return "LARGE";
    case BannerSize::Rectangle:
      return "RECTANGLE";
    case BannerSize::Smart:
      return "SMART";
  }
  return "";
}

}  // namespace

// Keeps keys unique: setting an existing key replaces its value in place, so entries stay in the
// order in which they were first set.
void Segment::SetCustom(std::string key, std::string value) {
  for (auto& [name, existing] : customs) {
    if (name == key) {
      existing = std::move(value);
      return;
    }
  }
  customs.emplace_back(std::move(key), std::move(value));
}

// The state is shared so that delayed work can hold it weakly and notice when this object is gone.
MediationSdk::MediationSdk(MediationSettings settings) : state_(std::make_shared<State>(std::move(settings))) {}

MediationSdk::~MediationSdk() = default;

const MediationSettings& MediationSdk::settings() const { return state_->settings; }

// Passing null removes the listener and is logged as "set": false.
void MediationSdk::SetListener(std::shared_ptr<MediationListener> listener) {
  LogCall("setListener", {{"set", listener != nullptr}});
  std::lock_guard lock(state_->mutex);
  state_->listener = listener;
}

void MediationSdk::Init(std::string_view appKey) {
  bool again = false;
  {
    // The flag is tested and set under one lock, so just one call can go on to start
    // initialization; a repeated call leaves the first key in place.
    std::lock_guard lock(state_->mutex);
    again = state_->initCalled;
    if (!again) {
      state_->initCalled = true;
      state_->appKey = std::string(appKey);
    }
  }
  // Repeated calls are logged too, with the reason in "ignored"; the key appears only as set or
  // not set.
  LogCall("init", {{"appKeySet", !appKey.empty()}, {"version", Version}, {"networks", state_->settings.networks.size()},
               {"ignored", again ? Json("already initialized") : Json(nullptr)}});
  if (again) return;
  if (appKey.empty()) Debug::LogWarning("Mediation SDK: initialized without an app key");
  After(state_->settings.initSeconds, [weak = std::weak_ptr<State>(state_)] {
    const auto self = weak.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->mutex);
      // Set before the callback is posted, so a listener that loads an interstitial from
      // OnInitializationCompleted is not turned away.
      self->initialized = true;
    }
    LogCall("initializationCompleted");
    self->Post([](MediationListener& l) { l.OnInitializationCompleted(); });
    // Rewarded videos are loaded by the SDK itself, from initialization on.
    self->StartLoad(AdFormat::Rewarded);
  });
}

bool MediationSdk::IsInitialized() const {
  std::lock_guard lock(state_->mutex);
  return state_->initialized;
}

// Only logged, with no state kept; the same goes for SetConsent, ShouldTrackNetworkState and
// SetClientSideCallbacks.
void MediationSdk::SetUserId(std::string_view userId) { LogCall("setUserId", {{"userId", std::string(userId)}}); }

void MediationSdk::SetConsent(bool consent) { LogCall("setConsent", {{"consent", consent}}); }

void MediationSdk::SetMetaData(std::string_view key, std::string_view value) {
  LogCall("setMetaData", {{"key", std::string(key)}, {"value", std::string(value)}});
  std::lock_guard lock(state_->mutex);
  state_->metadata.insert_or_assign(std::string(key), std::string(value));
}

// Returns a copy made under the lock. A key set to an empty string looks the same as one never
// set.
std::string MediationSdk::MetaData(std::string_view key) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->metadata.find(key);
  return found == state_->metadata.end() ? std::string() : found->second;
}

void MediationSdk::ShouldTrackNetworkState(bool track) { LogCall("shouldTrackNetworkState", {{"track", track}}); }

void MediationSdk::SetSegment(const Segment& segment) {
  Json customs = Json::object();
  for (const auto& [key, value] : segment.customs) customs[key] = value;
  LogCall("setSegment", {{"name", segment.name}, {"customs", customs}});
  const std::string name = segment.name;
  // Captures its own copy of the name, since the caller's segment may not live until the callback
  // runs.
  state_->Post([name](MediationListener& l) { l.OnSegmentReceived(name); });
}

void MediationSdk::SetClientSideCallbacks(bool enabled) { LogCall("setClientSideCallbacks", {{"enabled", enabled}}); }

void MediationSdk::OnApplicationPause(bool paused) {
  LogCall("onApplicationPause", {{"paused", paused}});
  std::lock_guard lock(state_->mutex);
  state_->paused = paused;
}

// Four outcomes: before initialization a failure callback, during a load nothing beyond the log
// line, with an ad already held another ready callback without a new load, and otherwise a load.
void MediationSdk::LoadInterstitial() {
  const char* ignored = nullptr;
  bool ready = false;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->initialized) {
      ignored = "not initialized";
    } else if (state_->interstitial.loading) {
      ignored = "a load is in flight";
    } else {
      // The slot holds a network exactly when there is an ad to show.
      ready = state_->interstitial.network.has_value();
    }
  }
  LogCall("loadInterstitial", {{"ignored", ignored ? Json(ignored) : Json(nullptr)}});
  // Separates the two reasons for ignoring the call: only a missing initialization is reported as
  // a failure, while a load in flight returns silently below.
  if (ignored != nullptr && !IsInitialized()) {
    const AdError error{NotInitialized, "Interstitial load before the SDK finished initializing"};
    state_->Post([error](MediationListener& l) { l.OnInterstitialAdLoadFailed(error); });
    return;
  }
  if (ignored != nullptr) return;
  if (ready) {
    state_->Post([](MediationListener& l) { l.OnInterstitialAdReady(); });
    return;
  }
  state_->StartLoad(AdFormat::Interstitial);
}

bool MediationSdk::IsInterstitialReady() const {
  const bool ready = state_->Ready(state_->interstitial);
  LogCall("isInterstitialReady", {{"result", ready}});
  return ready;
}

bool MediationSdk::IsInterstitialPlacementCapped(std::string_view placement) const {
  const bool capped = state_->CappedNow(state_->interstitial, placement);
  LogCall("isInterstitialPlacementCapped", {{"placement", std::string(placement)}, {"result", capped}});
  return capped;
}

void MediationSdk::ShowInterstitial(std::string_view placement) {
  // TakeForShow fills this in for BeginShow; the initial 0 is not a result, so use it only when no
  // failure came back.
  std::size_t network = 0;
  const std::optional<AdError> failure =
      state_->TakeForShow(state_->interstitial, placement, "No interstitial ready to show", network);
  LogCall("showInterstitial", {{"placement", std::string(placement)},
                           {"failed", failure ? Json(failure->description) : Json(nullptr)}});
  if (failure) {
    // The error is copied into the callback because the local one ends with this method.
    state_->Post([error = *failure](MediationListener& l) { l.OnInterstitialAdShowFailed(error); });
    return;
  }
  state_->BeginShow(AdFormat::Interstitial, std::string(placement), network);
}

bool MediationSdk::IsRewardedVideoAvailable() const {
  const bool available = state_->Ready(state_->rewarded);
  LogCall("isRewardedVideoAvailable", {{"result", available}});
  return available;
}

bool MediationSdk::IsRewardedVideoPlacementCapped(std::string_view placement) const {
  const bool capped = state_->CappedNow(state_->rewarded, placement);
  LogCall("isRewardedVideoPlacementCapped", {{"placement", std::string(placement)}, {"result", capped}});
  return capped;
}

void MediationSdk::ShowRewardedVideo(std::string_view placement) {
  std::size_t network = 0;
  const std::optional<AdError> failure =
      state_->TakeForShow(state_->rewarded, placement, "No rewarded video available", network);
  LogCall("showRewardedVideo", {{"placement", std::string(placement)},
                            {"failed", failure ? Json(failure->description) : Json(nullptr)}});
  if (failure) {
    state_->Post([error = *failure](MediationListener& l) { l.OnRewardedVideoAdShowFailed(error); });
    return;
  }
  // Done only for a show that goes ahead, and before it begins; ShowInterstitial has no matching
  // step.
  state_->Announce(false);
  state_->BeginShow(AdFormat::Rewarded, std::string(placement), network);
}

// Size and position go only into the log line here; neither is passed on to the load.
void MediationSdk::LoadBanner(BannerSize size, BannerPosition position) {
  const bool ready = IsInitialized();
  LogCall("loadBanner", {{"size", SizeName(size)}, {"position", position == BannerPosition::Top ? "TOP" : "BOTTOM"},
                     {"ignored", ready ? Json(nullptr) : Json("not initialized")}});
  if (!ready) {
    const AdError error{NotInitialized, "Banner load before the SDK finished initializing"};
    state_->Post([error](MediationListener& l) { l.OnBannerAdLoadFailed(error); });
    return;
  }
  {
    std::lock_guard lock(state_->mutex);
    // A new load takes the current banner off display first, and the strip is synchronized before
    // the load starts.
    state_->bannerDisplayed = false;
  }
  state_->SyncBannerStrip();
  state_->StartLoad(AdFormat::Banner);
}

void MediationSdk::DisplayBanner() {
  bool shown = false;
  {
    std::lock_guard lock(state_->mutex);
    // Displaying needs a loaded banner. Without one the flag becomes false and the call is logged
    // with "shown": false; the request is not remembered here for a later load.
    shown = state_->banner.network.has_value();
    state_->bannerDisplayed = shown;
  }
  LogCall("displayBanner", {{"shown", shown}});
  state_->SyncBannerStrip();
}

// Clears only the display flag. The loaded banner stays in its slot, so DisplayBanner can bring it
// back without another load.
void MediationSdk::HideBanner() {
  LogCall("hideBanner");
  {
    std::lock_guard lock(state_->mutex);
    state_->bannerDisplayed = false;
  }
  state_->SyncBannerStrip();
}

void MediationSdk::DestroyBanner() {
  LogCall("destroyBanner");
  {
    std::lock_guard lock(state_->mutex);
    state_->bannerDisplayed = false;
    // Unlike hiding, destroying also empties the slot, so IsBannerLoaded is false and
    // DisplayBanner shows nothing until another load fills it. The generation moves on with each
    // destroy, even when no banner was loaded.
    state_->banner.loading = false;
    state_->banner.network.reset();
    ++state_->banner.generation;
  }
  state_->SyncBannerStrip();
}

bool MediationSdk::IsBannerLoaded() const {
  std::lock_guard lock(state_->mutex);
  return state_->banner.network.has_value();
}

bool MediationSdk::IsBannerDisplayed() const {
  std::lock_guard lock(state_->mutex);
  return state_->bannerDisplayed;
}

void MediationSdk::Click() { state_->Click(); }

void MediationSdk::CloseShownAd() {
  unsigned generation = 0;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->showing == State::Showing::None) return;
    // The generation is read together with the check and passed to EndShow, which runs after the
    // lock is released; it identifies the show that was seen here. With nothing showing the method
    // returns without a callback or log line.
    generation = state_->showGeneration;
  }
  state_->EndShow(generation, false);
}

bool MediationSdk::IsShowingAd() const {
  std::lock_guard lock(state_->mutex);
  return state_->showing != State::Showing::None;
}

void MediationSdk::ValidateIntegration() {
  LogCall("validateIntegration");
  bool keySet = false;
  bool initialized = false;
  {
    // Both facts are copied out under one lock, so the report describes a single moment; the key
    // itself is not copied, only whether it is empty.
    std::lock_guard lock(state_->mutex);
    keySet = !state_->appKey.empty();
    initialized = state_->initialized;
  }
  Debug::Log("--------------- Mediation integration " + std::string(Version) + " ---------------");
  Debug::Log(std::string("App key: ") + (keySet ? "set" : "MISSING"));
  Debug::Log(std::string("Initialization: ") + (initialized ? "completed" : "not completed"));
  for (const auto& network : state_->settings.networks) {
    // Any fill rate above zero counts as valid: 0.01 is VERIFIED, 0.0 is not.
    const bool valid = network.fillRate > 0.0;
    Debug::Log("--------------- " + network.name + " --------------- " + (valid ? "VERIFIED" : "NOT VERIFIED (never fills)"));
  }
  Debug::Log("--------------- Mediation integration done ---------------");
}

void MediationSdk::LaunchTestSuite() {
  const bool enabled = MetaData("is_test_suite") == "enable";
  const bool initialized = IsInitialized();
  LogCall("launchTestSuite", {{"enabled", enabled}});
  if (!enabled || !initialized) {
    // When both conditions fail, only the metadata warning is written.
    Debug::LogWarning(!enabled ? "Mediation test suite: set the metadata is_test_suite=enable before init"
                               : "Mediation test suite: the SDK has not finished initializing");
    return;
  }
  Debug::Log("Mediation test suite: " + std::to_string(state_->settings.networks.size()) + " networks, seed " +
             std::to_string(state_->settings.seed));
  for (const auto& network : state_->settings.networks) {
    std::string capped;
    // Joins the names with a separator before each one but the first, as in "a, b"; with no capped
    // placements the brackets stay empty.
    for (const auto& placement : network.cappedPlacements) capped += (capped.empty() ? "" : ", ") + placement;
    // A fill rate of 0.85 prints as 85%, a latency of 0.5 as 0.50 s and a revenue of 0.012 as
    // 0.0120 USD; a network without a revenue value prints "none".
    Debug::Log(fmt::format("Mediation test suite: {} fill {:.0f}% latency {:.2f} s revenue {} capped [{}]", network.name,
                           network.fillRate * 100.0, network.loadLatencySeconds,
                           network.revenuePerImpression ? fmt::format("{:.4f} USD", *network.revenuePerImpression) : "none",
                           capped));
  }
}

std::shared_ptr<MediationSdk> MediationSdk::Current() {
  static PerRunInstance<MediationSdk> current;
  return current.Get([](const std::filesystem::path&, bool onMainThread) {
    // The packaged settings are read only when the instance is made on the main thread; one made
    // from another thread gets the defaults.
    return std::make_shared<MediationSdk>(onMainThread ? MediationSettings::Packaged() : MediationSettings::Defaults());
  });
}

}  // namespace Engine::Mediation
