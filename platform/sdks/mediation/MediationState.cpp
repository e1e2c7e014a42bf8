// The mediation stand-in's inner state: the waterfall, deliveries and the shown ad's flow.
#include "sdks/mediation/MediationState.h"

#include <utility>

#include "engine/async/MainThreadQueue.h"
#include "engine/async/Routine.h"
#include "engine/async/RoutineScheduler.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "media/Texture.h"
#include "sdks/SdkCallLog.h"
#include "sdks/mediation/AdPresentation.h"

namespace Engine::Mediation {
namespace {

using Json = nlohmann::ordered_json;

// Simulates an ad SDK's loads and shows on the engine's real-time clock. StartLoad decides the
// outcome at once and FinishLoad delivers it after the summed latency; BeginShow opens an ad and
// EndShow closes it, loading the next rewarded video. Delayed work holds only a weak pointer to
// the state and, for loads and shows, a generation number, so late answers fall away. One
// non-recursive mutex guards the changing state: it is released before callbacks, logging or
// scheduling, because those paths may lock it again. Listener callbacks go through Post, except
// impressions, which have their own thread.
Routine AfterRealtime(double seconds, std::function<void()> work) {
  co_await WaitForSecondsRealtime(static_cast<float>(seconds));
  work();
}

}  // namespace

std::string_view FormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded_video";
    case AdFormat::Banner:
      return "banner";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

void LogCall(std::string_view call, Json args) { SdkCallLog::Current()->Append(MediationSdk::LogName, call, std::move(args)); }

// Without a runtime the work runs before this returns, so a caller must not hold the state's
// mutex: FinishLoad, for one, would lock it a second time on the same thread.
void After(double seconds, std::function<void()> work) {
  Runtime* runtime = Runtime::TryCurrent();
  if (runtime == nullptr) {
    work();
    return;
  }
  runtime->routines().Start(AfterRealtime(seconds, std::move(work)), nullptr).SetName("MediationSdk.After");
}

// Both handles use 0 for nothing drawn. The body runs before any member is destroyed, so the
// handles and the impression thread still exist here.
MediationSdk::State::~State() {
  RemoveBannerStrip(bannerStrip);
  RemoveAdScreen(adScreen);
}

double MediationSdk::State::Draw() {
  // Keeps the top 53 of 64 bits, as many as a double holds exactly, and scales by 2^-53. The
  // largest result is 1 - 2^-53, so a fill rate of 1.0 always fills and 0.0 never does. Each call
  // advances the shared generator, so the mutex must be held.
  return static_cast<double>(random() >> 11) * 0x1.0p-53;
}

// The caller holds the mutex. With latencies 0.4 and 0.6, a first network that declines and a
// second that fills give network 1, 1.0 seconds and two names tried. If none fills, the index
// stays empty and the seconds cover the whole list; an empty list gives 0 seconds. Draws stop at
// the network that fills, so the order of loads decides which random numbers each one gets.
MediationSdk::State::Outcome MediationSdk::State::WaterfallLocked() {
  Outcome outcome;
  for (std::size_t i = 0; i < settings.networks.size(); ++i) {
    const auto& network = settings.networks[i];
    outcome.seconds += network.loadLatencySeconds;
    outcome.tried.push_back(network.name);
    if (Draw() < network.fillRate) {
      outcome.network = i;
      break;
    }
  }
  return outcome;
}

// Returns a reference into the state, so its fields are to be used under the mutex.
MediationSdk::State::Slot& MediationSdk::State::SlotFor(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial:
      return interstitial;
    case AdFormat::Rewarded:
      return rewarded;
    case AdFormat::Banner:
      break;
  }
  return banner;
}

// The returned shared pointer keeps the listener alive through a callback, which then runs without
// the mutex and may call back into the state.
std::shared_ptr<MediationListener> MediationSdk::State::Listener() const {
  std::lock_guard lock(mutex);
  return listener.lock();
}

void MediationSdk::State::Post(std::function<void(MediationListener&)> callback) {
  // The listener is looked up on delivery, not when posting, so a callback still in the queue goes
  // to whichever listener is set by then.
  auto call = [weak = weak_from_this(), callback = std::move(callback)] {
    const auto self = weak.lock();
    if (!self) return;
    if (const auto target = self->Listener()) callback(*target);
  };
  if (const auto queue = MainThreadQueue::Current()) {
    queue->Post(std::move(call));
  } else {
    call();
  }
}

void MediationSdk::State::StartLoad(AdFormat format) {
  Outcome outcome;
  unsigned generation = 0;
  {
    // The scope must end before After, which may run FinishLoad on the spot.
    std::lock_guard lock(mutex);
    Slot& slot = SlotFor(format);
    slot.loading = true;
    slot.network.reset();
    // A newer load makes the earlier one stale: after two calls the slot is at 2, and the answer
    // carrying 1 is dropped in FinishLoad.
    generation = ++slot.generation;
    outcome = WaterfallLocked();
  }
  After(outcome.seconds, [weak = weak_from_this(), format, generation, outcome] {
    if (const auto self = weak.lock()) self->FinishLoad(format, generation, outcome);
  });
}

void MediationSdk::State::FinishLoad(AdFormat format, unsigned generation, const Outcome& outcome) {
  std::string network;
  {
    std::lock_guard lock(mutex);
    Slot& slot = SlotFor(format);
    // Checks the loading flag as well as the generation, so a load that was already answered or
    // called off is not applied.
    if (slot.generation != generation || !slot.loading) return;
    slot.loading = false;
    slot.network = outcome.network;
    if (outcome.network) network = settings.networks[*outcome.network].name;
    // A loaded banner is on screen at once, until it is hidden.
    if (format == AdFormat::Banner) bannerDisplayed = outcome.network.has_value();
  }
  Json tried = Json::array();
  for (const auto& name : outcome.tried) tried.push_back(name);
  LogCall("fill", {{"format", FormatName(format)},
               {"network", network.empty() ? Json(nullptr) : Json(network)},
               {"tried", tried},
               {"seconds", outcome.seconds}});
  const bool filled = outcome.network.has_value();
  const AdError noFill{NoFill, "No ads to show: no network filled"};
  switch (format) {
    case AdFormat::Interstitial:
      if (filled) {
        Post([](MediationListener& l) { l.OnInterstitialAdReady(); });
      } else {
        Post([noFill](MediationListener& l) { l.OnInterstitialAdLoadFailed(noFill); });
      }
      break;
    case AdFormat::Rewarded:
      Announce(filled);
      if (!filled) {
        // Only rewarded videos retry by themselves; a failed interstitial or banner waits for
        // another StartLoad.
        After(settings.rewardedRetrySeconds, [weak = weak_from_this()] {
          if (const auto self = weak.lock()) self->StartLoad(AdFormat::Rewarded);
        });
      }
      break;
    case AdFormat::Banner:
      // Must follow the locked block above, since it takes the mutex itself and reads the slot and
      // flag set there.
      SyncBannerStrip();
      if (filled) {
        Post([](MediationListener& l) { l.OnBannerAdLoaded(); });
        // A banner is on screen once loaded, so its impression counts here; for the full-screen
        // formats it counts in BeginShow.
        Impression(AdFormat::Banner, "DefaultBanner", *outcome.network);
      } else {
        Post([noFill](MediationListener& l) { l.OnBannerAdLoadFailed(noFill); });
      }
      break;
  }
}

void MediationSdk::State::Announce(bool available) {
  {
    std::lock_guard lock(mutex);
    // An empty optional equals neither true nor false, so the first answer passes. Later repeats
    // stop here: two failed loads in a row post a single false.
    if (announcedAvailability == available) return;
    announcedAvailability = available;
  }
  Post([available](MediationListener& l) { l.OnRewardedVideoAvailabilityChanged(available); });
}

void MediationSdk::State::Impression(AdFormat format, const std::string& placement, std::size_t networkIndex) {
  const auto& network = settings.networks[networkIndex];
  ImpressionData data;
  std::uint64_t number = 0;
  {
    std::lock_guard lock(mutex);
    // Numbered under the lock so that each impression gets its own number. With seed 1 the first
    // auctionId is "auction-1-1".
    number = ++impressionCount;
  }
  data.adUnit = std::string(FormatName(format));
  data.placement = placement;
  data.adNetwork = network.name;
  data.instanceName = network.name + " " + data.adUnit;
  data.revenue = network.revenuePerImpression;
  data.allData["auctionId"] = "auction-" + std::to_string(settings.seed) + "-" + std::to_string(number);
  data.allData["adUnit"] = data.adUnit;
  data.allData["country"] = settings.country;
  data.allData["ab"] = "A";
  // SegmentName locks the mutex itself, so the count above is taken in a scope of its own.
  data.allData["segmentName"] = SegmentName();
  data.allData["placement"] = data.placement;
  data.allData["adNetwork"] = data.adNetwork;
  data.allData["instanceName"] = data.instanceName;
  // The index counts from zero and the reported id from one: network 0 becomes "1".
  data.allData["instanceId"] = std::to_string(networkIndex + 1);
  data.allData["revenue"] = data.revenue ? Json(*data.revenue) : Json(nullptr);
  data.allData["precision"] = data.revenue ? "BID" : "UNDISCLOSED";
  data.allData["encryptedCPM"] = "";
  LogCall("impressionData", {{"adUnit", data.adUnit}, {"placement", data.placement}, {"adNetwork", data.adNetwork},
                         {"revenue", data.allData["revenue"]}});
  std::weak_ptr<MediationListener> target;
  {
    std::lock_guard lock(mutex);
    target = listener;
  }
  // Unlike Post, this fixes the listener at the time of the impression. The lambda holds no
  // pointer to the state, only a weak one to the listener and its own copy of the data.
  impressions.Post([target = std::move(target), data = std::move(data)] {
    if (const auto receiver = target.lock()) receiver->OnImpressionDataReady(data);
  });
}

std::string MediationSdk::State::SegmentName() const {
  std::lock_guard lock(mutex);
  const auto found = metadata.find("segment_name");
  return found == metadata.end() ? std::string() : found->second;
}

// Expects an index already taken from the slot, as TakeForShow yields it. The show is recorded
// before anything is posted or drawn, so a click or close finds the right format and placement.
void MediationSdk::State::BeginShow(AdFormat format, const std::string& placement, std::size_t networkIndex) {
  unsigned generation = 0;
  {
    std::lock_guard lock(mutex);
    showing = format == AdFormat::Rewarded ? Showing::Rewarded : Showing::Interstitial;
    generation = ++showGeneration;
    showNetwork = networkIndex;
    showPlacement = placement;
  }
  const bool rewardedAd = format == AdFormat::Rewarded;
  if (rewardedAd) {
    Post([](MediationListener& l) { l.OnRewardedVideoAdOpened(); });
    Post([](MediationListener& l) { l.OnRewardedVideoAdStarted(); });
  } else {
    Post([](MediationListener& l) { l.OnInterstitialAdOpened(); });
    Post([](MediationListener& l) { l.OnInterstitialAdShowSucceeded(); });
  }
  Impression(format, placement, networkIndex);

  AdScreen screen;
  screen.rewarded = rewardedAd;
  screen.network = settings.networks[networkIndex].name;
  screen.placement = placement;
  // A batch run skips finding and decoding the picture.
  if (!Application::isBatchMode()) screen.creative = Creative(networkIndex);
  screen.lengthSeconds = rewardedAd ? settings.rewardedSeconds : settings.interstitialSeconds;
  // A rewarded video gets its close button only at its full length, 15 seconds by default, against
  // 3 for an interstitial.
  screen.closeButtonDelaySeconds = rewardedAd ? screen.lengthSeconds : settings.closeButtonDelaySeconds;
  auto weak = weak_from_this();
  adScreen = PresentAdScreen(
      screen,
      [weak] {
        if (const auto self = weak.lock()) self->Click();
      },
      [weak, generation](bool watched) {
        if (const auto self = weak.lock()) self->EndShow(generation, watched);
      });
  // Zero means no screen was put up, so nothing there will report a close. A timer ends the show
  // after the ad's length and counts it as watched.
  if (adScreen == 0) {
    After(screen.lengthSeconds, [weak, generation] {
      if (const auto self = weak.lock()) self->EndShow(generation, true);
    });
  }
}

RewardPlacement MediationSdk::State::RewardFor(const std::string& placement) const {
  return RewardPlacement{placement, settings.rewardName, settings.rewardAmount};
}

void MediationSdk::State::EndShow(unsigned generation, bool watched) {
  Showing ended = Showing::None;
  std::string placement;
  {
    std::lock_guard lock(mutex);
    // Lets each show end once. A second close finds nothing showing, and one left from an earlier
    // show carries an old generation and cannot close the current ad.
    if (generation != showGeneration || showing == Showing::None) return;
    ended = std::exchange(showing, Showing::None);
    placement = showPlacement;
  }
  RemoveAdScreen(std::exchange(adScreen, 0));
  LogCall("adClosed", {{"format", ended == Showing::Rewarded ? "rewarded_video" : "interstitial"}, {"watched", watched}});
  if (ended == Showing::Interstitial) {
    Post([](MediationListener& l) { l.OnInterstitialAdClosed(); });
    return;
  }
  const RewardPlacement reward = RewardFor(placement);
  if (watched) Post([](MediationListener& l) { l.OnRewardedVideoAdEnded(); });
  // Tests whether a delay is set, not its value. Without one, a watched video posts ended,
  // rewarded, closed; with a delay of 2 it posts ended, closed, and the reward 2 seconds later. An
  // unwatched video posts only closed.
  if (watched && !settings.rewardAfterCloseSeconds) Post([reward](MediationListener& l) { l.OnRewardedVideoAdRewarded(reward); });
  Post([](MediationListener& l) { l.OnRewardedVideoAdClosed(); });
  if (watched && settings.rewardAfterCloseSeconds) {
    After(*settings.rewardAfterCloseSeconds, [weak = weak_from_this(), reward] {
      if (const auto self = weak.lock()) self->Post([reward](MediationListener& l) { l.OnRewardedVideoAdRewarded(reward); });
    });
  }
  // Showing used up the loaded video, so the next one is requested here. Interstitials returned
  // above and are not reloaded.
  StartLoad(AdFormat::Rewarded);
}

// A full-screen ad takes the click ahead of a banner that is also displayed. The values are copied
// under the lock first, because Post may run the listener at once.
void MediationSdk::State::Click() {
  Showing current = Showing::None;
  std::string placement;
  bool bannerShown = false;
  {
    std::lock_guard lock(mutex);
    current = showing;
    placement = showPlacement;
    bannerShown = bannerDisplayed && banner.network.has_value();
  }
  LogCall("click", {{"target", current == Showing::Interstitial ? "interstitial"
                           : current == Showing::Rewarded   ? "rewarded_video"
                           : bannerShown                    ? "banner"
                                                            : "nothing"}});
  if (current == Showing::Interstitial) {
    Post([](MediationListener& l) { l.OnInterstitialAdClicked(); });
  } else if (current == Showing::Rewarded) {
    const RewardPlacement reward = RewardFor(placement);
    Post([reward](MediationListener& l) { l.OnRewardedVideoAdClicked(reward); });
  } else if (bannerShown) {
    Post([](MediationListener& l) { l.OnBannerAdClicked(); });
    Post([](MediationListener& l) { l.OnBannerAdLeftApplication(); });
  }
}

void MediationSdk::State::SyncBannerStrip() {
  std::string network;
  bool shown = false;
  {
    std::lock_guard lock(mutex);
    shown = bannerDisplayed && banner.network.has_value();
    if (shown) network = settings.networks[*banner.network].name;
  }
  // Repeated calls are harmless: a strip already drawn is not drawn again, and the handle goes
  // back to 0 on removal so that a later banner can be drawn.
  if (!shown) {
    RemoveBannerStrip(std::exchange(bannerStrip, 0));
  } else if (bannerStrip == 0) {
    bannerStrip = PresentBannerStrip(network, [weak = weak_from_this()] {
      if (const auto self = weak.lock()) self->Click();
    });
  }
}

// Takes no lock, since TakeForShow calls it with the mutex held; CappedNow is the form for callers
// without it. An empty slot counts as not capped.
bool MediationSdk::State::Capped(const Slot& slot, std::string_view placement) const {
  if (!slot.network) return false;
  for (const auto& capped : settings.networks[*slot.network].cappedPlacements)
    if (capped == placement) return true;
  return false;
}

// Says nothing about caps: an ad can be ready while its placement is capped.
bool MediationSdk::State::Ready(const Slot& slot) const {
  std::lock_guard lock(mutex);
  return initialized && slot.network.has_value() && showing == Showing::None;
}

bool MediationSdk::State::CappedNow(const Slot& slot, std::string_view placement) const {
  std::lock_guard lock(mutex);
  return Capped(slot, placement);
}

// The checks and the taking share one lock, so a loaded ad is handed out once. The first failing
// check picks the error, and a refusal leaves both the slot and `network` as they were: a capped
// ad stays loaded for another placement.
std::optional<AdError> MediationSdk::State::TakeForShow(Slot& slot, std::string_view placement, const char* noAd,
                                                        std::size_t& network) {
  std::lock_guard lock(mutex);
  if (!initialized) return AdError{NotInitialized, "Show before the SDK finished initializing"};
  if (showing != Showing::None) return AdError{NoAdToShow, "An ad is already showing"};
  if (!slot.network) return AdError{NoAdToShow, noAd};
  if (Capped(slot, placement)) return AdError{PlacementCapped, "Placement is capped"};
  network = *std::exchange(slot.network, std::nullopt);
  return std::nullopt;
}

std::shared_ptr<const UI::GuiPicture> MediationSdk::State::Creative(std::size_t network) {
  if (const auto found = creatives.find(network); found != creatives.end()) return found->second;
  std::shared_ptr<const UI::GuiPicture> picture;
  const auto named = settings.creatives.find(settings.networks[network].name);
  if (named != settings.creatives.end()) {
    std::filesystem::path file(named->second);
    if (file.is_relative()) file = std::filesystem::path(Application::dataPath()) / file;
    const auto loaded = Media::Texture::Load(file);
    if (loaded) {
      picture = UI::MakePicture(std::shared_ptr<const Media::Texture>(loaded.value()));
    } else {
      Debug::LogWarning("Mediation: the creative of " + settings.networks[network].name + " is unreadable (" + loaded.error() + ")");
    }
  }
  // An empty picture is cached too, so an unreadable file is tried and warned about once per
  // network, not at each show.
  creatives.emplace(network, picture);
  return picture;
}

}  // namespace Engine::Mediation
