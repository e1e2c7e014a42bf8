// The mediation stand-in's inner state, shared by the agent and the work it schedules: the
// seeded waterfall, callbacks posted to the main thread, impressions on their own thread, and
// the flow of a shown ad. Internal to the stand-in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdks/mediation/ImpressionThread.h"
#include "engine/ui/ImmediateGui.h"
#include "sdks/mediation/MediationSdk.h"

namespace Engine::Mediation {

enum class AdFormat { Interstitial, Rewarded, Banner };
// The ad unit's name in impressions and call log lines: "interstitial", "rewarded_video", "banner".
std::string_view FormatName(AdFormat format);

// A line of the SDK call log under MediationSdk::LogName.
void LogCall(std::string_view call, nlohmann::ordered_json args = nlohmann::ordered_json::object());
// Runs `work` after `seconds` of the running engine's real time; at once without an engine.
void After(double seconds, std::function<void()> work);

struct MediationSdk::State : std::enable_shared_from_this<State> {
  explicit State(MediationSettings s) : settings(std::move(s)), random(settings.seed) {}
  ~State();

  // One ad format's load: in flight, and the network whose ad is loaded.
  struct Slot {
    bool loading = false;
    std::optional<std::size_t> network;
    unsigned generation = 0;  // a destroyed or replaced load's answer is dropped
  };
  struct Outcome {
    std::optional<std::size_t> network;
    double seconds = 0;
    std::vector<std::string> tried;
  };
  enum class Showing { None, Interstitial, Rewarded };
  const MediationSettings settings;
  mutable std::mutex mutex;
  std::weak_ptr<MediationListener> listener;
  std::string appKey;  // a secret: never logged
  bool initCalled = false;
  bool initialized = false;
  bool paused = false;
  std::map<std::string, std::string, std::less<>> metadata;
  std::mt19937_64 random;
  Slot interstitial;
  Slot rewarded;
  Slot banner;
  std::optional<bool> announcedAvailability;
  bool bannerDisplayed = false;
  int bannerStrip = 0;  // the banner drawn in a window; main thread only
  int adScreen = 0;     // the full-screen ad drawn in a window; main thread only
  Showing showing = Showing::None;
  unsigned showGeneration = 0;
  std::size_t showNetwork = 0;
  std::string showPlacement;
  std::uint64_t impressionCount = 0;
  // The networks' pictures, decoded on first use; main thread only.
  std::map<std::size_t, std::shared_ptr<const UI::GuiPicture>> creatives;
  // Last member: joined first when the state goes, while everything else is still there.
  ImpressionThread impressions;

  // In [0, 1), from the seeded generator alone, so every standard library draws the same.
  double Draw();
  // The picture of `network`'s full-screen ad, or none (the plain card). Main thread only.
  std::shared_ptr<const UI::GuiPicture> Creative(std::size_t network);
  Outcome WaterfallLocked();
  Slot& SlotFor(AdFormat format);
  std::shared_ptr<MediationListener> Listener() const;

  // Hands a callback to the main thread; dropped when this state or the listener is gone.
  void Post(std::function<void(MediationListener&)> callback);
  void StartLoad(AdFormat format);
  void FinishLoad(AdFormat format, unsigned generation, const Outcome& outcome);

  // Rewarded availability, reported when it changes (the first answer always).
  void Announce(bool available);
  void Impression(AdFormat format, const std::string& placement, std::size_t networkIndex);
  std::string SegmentName() const;
  void BeginShow(AdFormat format, const std::string& placement, std::size_t networkIndex);
  RewardPlacement RewardFor(const std::string& placement) const;
  void EndShow(unsigned generation, bool watched);
  void Click();

  // Draws or removes the banner strip to match the banner's state. Main thread only.
  void SyncBannerStrip();
  bool Capped(const Slot& slot, std::string_view placement) const;
  // Under the lock: whether the slot's ad can be shown now, and whether its placement is capped.
  bool Ready(const Slot& slot) const;
  bool CappedNow(const Slot& slot, std::string_view placement) const;
  // Under the lock: takes the slot's ad for a show into `network`, or says why it cannot be shown
  // (`noAd`: the text when the slot holds none).
  std::optional<AdError> TakeForShow(Slot& slot, std::string_view placement, const char* noAd, std::size_t& network);
};

}  // namespace Engine::Mediation
