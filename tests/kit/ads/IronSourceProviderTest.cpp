// The mediation adapter against the real mediation SDK stand-in, on a runtime with a manual
// clock: initialization with consent, segment and metadata, the interstitial load-retry-show
// machine and its growing delays, the rewarded and banner machines, the impression path from
// the SDK's thread through the impression tracker to the server emulator, and the app key kept
// out of every log.
#include "kit/ads/provider/IronSourceProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BackendFixture.h"
#include "TrackerTestSupport.h"
#include "engine/async/MainThreadQueue.h"
#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/store/PrefsStore.h"
#include "kit/ads/AdImpressionTracker.h"
#include "sdks/SdkCallLog.h"
#include "sdks/mediation/MediationSdk.h"

namespace Vantorq::HyperCasual {
namespace {

using Engine::Mediation::MediationNetwork;
using Engine::Mediation::MediationSdk;
using Engine::Mediation::MediationSettings;

// The marker reaches the adapter only through getLocalParameter. It is distinctive enough that
// finding it in a log or file can only mean that the key was written there.
constexpr std::string_view kAppKey = "is-app-key-3c9e-do-not-log";
// Length of one simulated frame in seconds. Timing checks allow 2.5 frames, 0.125 s, because
// answers and retries take effect on frame boundaries.
constexpr float kStep = 0.05f;

// Optimised builds log by the shipped release filter, which drops info lines.
constexpr bool kInfoLogged =
#ifdef NDEBUG
    false;
#else
    true;
#endif

// Each network is given as name, fill chance, answer latency in seconds, revenue per impression
// and capped placements. The seed makes the partly filled case repeatable. Other tests count on
// the durations set here: 0.1 s to initialize, 3 s for an interstitial and 6 s for a rewarded
// video.
MediationSettings Networks(std::vector<MediationNetwork> networks, std::uint64_t seed = 5) {
  MediationSettings settings;
  settings.seed = seed;
  settings.networks = std::move(networks);
  settings.initSeconds = 0.1;
  settings.interstitialSeconds = 3.0;
  settings.rewardedSeconds = 6.0;
  settings.rewardedRetrySeconds = 30.0;
  return settings;
}

// What the adapter told the services outside the mediation SDK; revenue calls come from the
// SDK's impression thread.
struct Outside {
  // Guards both lists below and also the fixture's milestones, because entries can come from the
  // SDK's thread while the test reads them.
  std::mutex mutex;
  std::vector<std::pair<std::string, Tamrel::Firebase::EventParameters>> analytics;
  struct Revenue {
    std::string network;
    double revenue = 0;
    Tamrel::Attribution::TextMap parameters;
    // Recorded at the moment of the call, since the calling thread cannot be found out afterwards.
    bool onMainThread = true;
  };
  std::vector<Revenue> revenues;
};

class IronSourceProviderTest : public BackendTest::BackendFixture {
 protected:
  void SetUp() override {
    BackendTest::BackendFixture::SetUp();
    milestoneToken_ = Engine::Milestones::Listen([this](const Engine::Milestone& m) {
      std::lock_guard lock(outside.mutex);
      if (m.subsystem == "ads") milestones.push_back(m.text);
    });
  }
  void TearDown() override {
    // The listener captures the fixture, so it is removed before the base class takes its
    // environment down.
    Engine::Milestones::Unlisten(milestoneToken_);
    BackendTest::BackendFixture::TearDown();
  }

  // Copies the current sdk pointer, so sdk has to be assigned before this is called, as Start
  // does.
  IronSourceProviderServices Services() {
    IronSourceProviderServices services;
    services.getParameter = [this](std::string_view name) {
      const auto found = parameters.find(std::string(name));
      // An unset parameter reads as an empty string, so a test lists only the parameters it cares
      // about.
      return found == parameters.end() ? std::string() : found->second;
    };
    services.getLocalParameter = [](std::string_view name) { return name == "IronSource_id" ? std::string(kAppKey) : std::string(); };
    services.sdk = sdk;
    services.advertisingIdentifierStatus = [this] { return identifierStatus; };
    services.logAnalyticsEvent = [this](std::string_view name, const Tamrel::Firebase::EventParameters& values) {
      std::lock_guard lock(outside.mutex);
      outside.analytics.emplace_back(std::string(name), values);
    };
    services.attributionDeviceId = [] { return std::string("af-device-1"); };
    services.logAdRevenue = [this](std::string_view network, double revenue, const Tamrel::Attribution::TextMap& values) {
      // Attribution calls arrive on the SDK's impression thread, so the record is written under
      // the lock together with the thread check.
      std::lock_guard lock(outside.mutex);
      outside.revenues.push_back({std::string(network), revenue, values, Engine::MainThreadQueue::OnMainThread()});
    };
    services.impressionTracker = AdsTest::ServicesFor(Url(""), tracked);
    return services;
  }

  // The order matters. The SDK exists before Services copies it, Record subscribes before
  // Initialize so that the first events are not missed, and consent is set before Initialize
  // because it must reach the SDK ahead of its init call.
  IronSourceProvider* Start(MediationSettings settings, bool autoCaching = true, bool hasConsent = true) {
    sdk = std::make_shared<MediationSdk>(std::move(settings));
    provider = IronSourceProvider::Create(nullptr, Services());
    Record(*provider);
    provider->SetConsent(hasConsent);
    provider->Initialize(autoCaching);
    return provider;
  }

  // Flattens the adapter's events into one list of strings in order of arrival, so a test can
  // compare a whole sequence at once. Events with an argument become text such as
  // "VideoFail(double_coins)".
  void Record(IronSourceProvider& p) {
    const auto note = [this](const char* name) { return [this, name] { events.emplace_back(name); }; };
    const auto noteWith = [this](const char* name) {
      return [this, name](const std::string& argument) { events.push_back(std::string(name) + "(" + argument + ")"); };
    };
    p.AdFailEvent() += note("AdFail");
    p.EndOfAdEvent() += note("EndOfAd");
    p.InterstitialCachedSuccessfulEvent() += note("InterstitialCached");
    p.InterstitialCachedFailEvent() += note("InterstitialCacheFail");
    p.InterstitialDisplayEvent() += noteWith("InterstitialDisplay");
    p.InterstitialClickedEvent() += note("InterstitialClicked");
    p.GetInterstitialRequestEvent() += [this] {
      events.emplace_back("InterstitialRequest");
      // Kept beside the event names because the retry tests measure the time between requests.
      requestTimes.push_back(engine.runtime().RealtimeNow());
    };
    p.VideoCachedSuccessfulEvent() += note("VideoCached");
    p.VideoCachedFailEvent() += note("VideoCacheFail");
    p.VideoDisplayEvent() += noteWith("VideoDisplay");
    p.VideoSuccessEvent() += note("VideoSuccess");
    p.VideoFailEvent() += noteWith("VideoFail");
    p.VideoCanceledEvent() += note("VideoCanceled");
    p.GetVideoRequestEvent() += note("VideoRequest");
    p.BannerShowEvent() += note("BannerShow");
    p.BannerHideEvent() += note("BannerHide");
    p.BannerIsNotShownEvent() += note("BannerNotShown");
    p.ClickOnBannerEvent() += noteWith("ClickOnBanner");
  }

  // Real time in frames of kStep.
  void Pass(double seconds) {
    // Runs whole frames and rounds a partial one up: 0.2 s is 4 frames. The small margin keeps a
    // rounding error in the sum from adding a frame.
    for (double passed = 0; passed < seconds - 1e-9; passed += kStep) engine.Frame(kStep);
  }
  // Returns the events gathered so far and empties the list, so the next check starts afresh.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
  static std::vector<Engine::SdkCall> Calls(std::string_view sdkName, std::string_view call = {}) {
    return Engine::SdkCallLog::Current()->Calls(sdkName, call);
  }
  static std::size_t Count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), item));
  }

  std::map<std::string, std::string> parameters;
  Tamrel::Privacy::ConsentStatus identifierStatus = Tamrel::Privacy::ConsentStatus::Granted;
  Outside outside;
  std::vector<std::string> milestones;
  AdsTest::RecordedCalls tracked;
  std::vector<std::string> events;
  std::vector<double> requestTimes;
  std::shared_ptr<MediationSdk> sdk;
  // Members are destroyed in reverse order, so the runtime and its components go first, while the
  // lists they write to still exist.
  AdsTest::TrackerRuntime engine;  // after everything its components report into
  // Owned by its game object, not by the fixture. The pointer dangles once that object has been
  // destroyed.
  IronSourceProvider* provider = nullptr;

 private:
  int milestoneToken_ = 0;
};

class IronSourceProviderConsentTest : public IronSourceProviderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IronSourceProviderConsentTest, InitializePassesConsentSegmentUserIdAndMetadataBeforeStartingTheSdk) {
  const bool granted = GetParam();
  // Name and value are paired by their number. Slot 2 has an empty value and must be left out of
  // the segment without stopping slot 3 from being read.
  parameters = {{"ironsource_custom_segment_name_1", "tier"},  {"ironsource_custom_segment_value_1", "gold"},
                {"ironsource_custom_segment_name_2", "cohort"}, {"ironsource_custom_segment_value_2", ""},
                {"ironsource_custom_segment_name_3", "source"}, {"ironsource_custom_segment_value_3", "store"},
                {"IS_TEST_SUITE_ON", "true"}};
  // The hyphen, underscore and space must be stripped before the value enters the segment, which
  // turns it into "mediasourcexy".
  Engine::PlayerPrefs::SetString("ZELSDK_ad_source", "media-source_x y");
  Engine::ScopedLogCapture log;
  Start(Networks({{"Alpha", 1.0, 0.5, 0.001, {}}}), true, granted);

  std::vector<std::string> order;
  for (const auto& call : Calls("mediation")) order.push_back(call.call);
  // The exact order is compared because listeners, consent, metadata and user id all have to be in
  // place when init starts the SDK. A later setConsent would miss the start.
  const std::vector<std::string> expected = {"setSegment", "setClientSideCallbacks", "setListener", "setConsent", "setMetaData",
                                             "setUserId",  "setMetaData",            "shouldTrackNetworkState", "init"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(Calls("mediation", "setSegment")[0].args["customs"],
            nlohmann::ordered_json::parse(R"({"tier":"gold","source":"store","RAMMemory":"4096","AdSource":"mediasourcexy"})"));
  EXPECT_EQ(Calls("mediation", "setConsent")[0].args["consent"], granted);
  const auto metadata = Calls("mediation", "setMetaData");
  // The flag is the reverse of consent: granted gives do_not_sell "false", denied gives "true".
  EXPECT_EQ(metadata[0].args.dump(), granted ? R"({"key":"do_not_sell","value":"false"})" : R"({"key":"do_not_sell","value":"true"})");
  EXPECT_EQ(metadata[1].args.dump(), R"({"key":"is_test_suite","value":"enable"})");
  EXPECT_EQ(Calls("mediation", "setUserId")[0].args["userId"], "af-device-1");

  const auto quality = Calls("ad-quality");
  ASSERT_EQ(quality.size(), 2u);
  // The call log holds only the fact that a key was set, not the key itself.
  EXPECT_EQ(quality[0].args["appKeySet"], true);
  EXPECT_EQ(quality[1].args["consent"], granted);
  EXPECT_EQ(Calls("audience-network", "setDataProcessingOptions").size(), granted ? 1u : 0u);

  // Initialize returns before the SDK is ready. Initialization takes 0.1 s of simulated time, so
  // the flag turns true only after frames have run.
  EXPECT_FALSE(provider->ironSourceInitialized);
  EXPECT_NE(provider->impressionTracker, nullptr);
  EXPECT_EQ(provider->impressionTracker->gameObject()->name(), "AdImpressionTracker");
  Pass(0.2);
  EXPECT_TRUE(provider->ironSourceInitialized);
  EXPECT_EQ(Count(milestones, "ads initialized"), 1u);
  if (kInfoLogged) {
    EXPECT_TRUE(log->Contains("START Init IronSource"));
    EXPECT_TRUE(log->Contains("END Init IronSource"));
    EXPECT_TRUE(log->Contains("IronSourceProvider :: CompleteIronSourceInitialization"));
    EXPECT_TRUE(log->Contains("IronSourceProvider :: onSegmentReceivedEvent :: "));
  }
}

INSTANTIATE_TEST_SUITE_P(Consent, IronSourceProviderConsentTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Granted") : std::string("Denied"); });

TEST_F(IronSourceProviderTest, FailedInterstitialLoadsRetryAfterDelaysDoublingEveryTwoFailures) {
  Start(Networks({{"Never", 0.0, 0.5, 0.001, {}}}));
  // Long enough for initialization and six requests: each term of 0.5 is the answer latency, and
  // each following term is the delay before the next request.
  Pass(0.2 + 0.05 + 0.5 + 1.414 + 0.5 + 2.0 + 0.5 + 2.828 + 0.5 + 4.0 + 0.5 + 5.657 + 0.5 + 0.2);
  // A request is answered after the network's latency, and the next follows the failure after
  // 2^(failures / 2) s.
  const std::vector<double> delays = {1.414, 2.0, 2.828, 4.0, 5.657};
  ASSERT_GE(requestTimes.size(), delays.size() + 1);
  for (std::size_t i = 0; i < delays.size(); ++i) {
    // The gap between two requests is latency plus delay. After the first failure it is 0.5 +
    // 1.414 = 1.914 s, after the second 0.5 + 2.0 = 2.5 s.
    EXPECT_NEAR(requestTimes[i + 1] - requestTimes[i], 0.5 + delays[i], 2.5 * kStep) << "after failure " << i + 1;
  }
  // No load succeeds with a fill chance of 0, so the attempt counter has not been reset and equals
  // the number of failures.
  EXPECT_EQ(provider->retryInterstitialAttempt, static_cast<float>(Count(events, "InterstitialCacheFail")));
  EXPECT_EQ(Count(milestones, "interstitial failed to cache; retry in 1.414 s"), 1u);
  EXPECT_EQ(Count(milestones, "interstitial failed to cache; retry in 5.657 s"), 1u);
}

TEST_F(IronSourceProviderTest, ASuccessResetsTheRetryDelay) {
  // Half the loads fill: every run of failures starts again at 1.414 s after a success.
  Start(Networks({{"Sometimes", 0.5, 0.5, 0.001, {}}}, 99), true);
  std::vector<std::pair<std::string, double>> outcomes;
  bool ready = false;
  // The handler only raises a flag and the loop shows the ad later, outside the event. Showing it
  // uses it up, so that further loads follow.
  provider->InterstitialCachedSuccessfulEvent() += [&] {
    outcomes.emplace_back("ok", engine.runtime().RealtimeNow());
    ready = true;
  };
  provider->InterstitialCachedFailEvent() += [&] { outcomes.emplace_back("fail", engine.runtime().RealtimeNow()); };
  bool sawReset = false;
  // Only the ready ad is shown: asking whether one is ready would itself start loads.
  for (int round = 0; round < 160; ++round) {
    Pass(0.25);
    if (std::exchange(ready, false)) provider->ShowAdWithLocation("level_end");
  }
  ASSERT_GE(Count(events, "InterstitialCached"), 3u);
  int failures = 0;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].first == "ok") {
      // Set only when a success ends a run of failures. Without this check the test could pass on
      // a sequence in which no reset took place.
      sawReset = sawReset || failures > 0;
      failures = 0;
      continue;
    }
    ++failures;
    // The request after this failure.
    const double failedAt = outcomes[i].second;
    const auto next = std::find_if(requestTimes.begin(), requestTimes.end(), [&](double t) { return t > failedAt + 1e-9; });
    // The last failure may have its retry after the simulated time has run out, so there is
    // nothing to measure.
    if (next == requestTimes.end()) break;
    // The exponent counts failures since the last success. The first failure after a success must
    // wait 1.414 s again, however long the previous run was.
    EXPECT_NEAR(*next - failedAt, std::pow(2.0, failures / 2.0), 2.5 * kStep) << "failure " << failures << " of a run";
  }
  EXPECT_TRUE(sawReset);
}

TEST_F(IronSourceProviderTest, ALoadInFlightHoldsFurtherRequestsForFiveSeconds) {
  // A latency of 20 s keeps the first load unanswered throughout. Automatic caching is off, so the
  // requests counted are those made by the calls below.
  Start(Networks({{"Slow", 1.0, 20.0, 0.001, {}}}), false);
  Pass(0.2);
  provider->StartCachingInterstitial();
  Pass(2.0);
  // Comes 2 s after the first request and is swallowed. The next call comes after another 3.1 s,
  // 5.1 s in total, and goes through although the first load is still unanswered.
  provider->StartCachingInterstitial();
  EXPECT_EQ(Count(events, "InterstitialRequest"), 1u);
  Pass(3.1);
  provider->StartCachingInterstitial();
  EXPECT_EQ(Count(events, "InterstitialRequest"), 2u);
  EXPECT_TRUE(provider->whileCachingInterstitial);
}

TEST_F(IronSourceProviderTest, AnInterstitialIsShownOnceClosesAndTheNextLoadFollows) {
  Start(Networks({{"Alpha", 1.0, 0.2, 0.001, {}}}));
  Pass(0.6);
  EXPECT_EQ(Take(), (std::vector<std::string>{"InterstitialRequest", "VideoCached", "InterstitialCached"}));
  ASSERT_TRUE(provider->IsInterstitialReady("level_end"));
  provider->ShowAdWithLocation("level_end");
  provider->ShowAdWithLocation("level_end");  // on screen already: ignored
  EXPECT_TRUE(provider->isAdShow);
  Pass(0.1);
  sdk->Click();
  // The ad is still open after the click, so this call is ignored like the second one. Three calls
  // must lead to a single show in the SDK.
  provider->ShowAdWithLocation("level_end");
  Pass(3.0);
  EXPECT_EQ(Calls("mediation", "showInterstitial").size(), 1u);
  const auto seen = Take();
  // Only the first four events are compared, because the load that follows the close adds more
  // before the 3 s are over.
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
            (std::vector<std::string>{"InterstitialDisplay(level_end)", "InterstitialClicked", "EndOfAd", "InterstitialRequest"}));
  EXPECT_FALSE(provider->isAdShow);
  EXPECT_EQ(provider->lastInterstitialPlacement, "level_end");
  EXPECT_EQ(Count(milestones, "interstitial shown at level_end"), 1u);
  EXPECT_EQ(Count(milestones, "interstitial closed"), 1u);
}

TEST_F(IronSourceProviderTest, ACappedPlacementIsNotShownAndOnlyStartsALoad) {
  Start(Networks({{"Alpha", 1.0, 0.2, 0.001, {"level_start"}}}));
  Pass(0.6);
  Take();
  EXPECT_FALSE(provider->IsInterstitialReady("level_start"));
  EXPECT_TRUE(provider->IsInterstitialReady("level_end"));
  // The cap belongs to one placement: the loaded ad still counts as ready for level_end. Showing
  // at the capped placement must neither reach the SDK nor set isAdShow.
  provider->ShowAdWithLocation("level_start");
  Pass(0.1);
  EXPECT_TRUE(Calls("mediation", "showInterstitial").empty());
  EXPECT_FALSE(provider->isAdShow);
  EXPECT_EQ(Take(), (std::vector<std::string>{"InterstitialRequest", "InterstitialCached"}));
}

TEST_F(IronSourceProviderTest, CallsBeforeTheSdkIsReadyDoNothingAndAMissingIdentifierConsentOnlyWarns) {
  identifierStatus = Tamrel::Privacy::ConsentStatus::Denied;
  Engine::ScopedLogCapture log;
  Start(Networks({{"Alpha", 1.0, 0.2, 0.001, {}}}), false);
  EXPECT_FALSE(provider->IsInterstitialReady("level_end"));
  EXPECT_FALSE(provider->IsVideoAvailable("level_end"));
  provider->ShowAdWithLocation("level_end");
  provider->ShowVideo("double_coins");
  Pass(0.1);
  // Before initialization even ShowVideo stays silent. Once the SDK is ready, a show without a
  // video reports a failure instead.
  EXPECT_TRUE(Take().empty());
  // The warning must not come before the SDK is ready. It is expected only after the caching call
  // below.
  EXPECT_FALSE(log->Contains(Engine::LogType::Warning, "Advertising identifier consent not granted!"));
  Pass(0.2);
  provider->StartCachingInterstitial();
  EXPECT_TRUE(log->Contains(Engine::LogType::Warning, "Advertising identifier consent not granted!"));
  EXPECT_EQ(Count(Take(), "InterstitialRequest"), 1u);  // the SDK is used all the same
}

// An empty rewardAfterClose means that no late reward is configured: the reward comes before the
// close, or not at all if the video is closed early. The last field is the expected value of the
// stored count of cancelled videos.
struct RewardedCase {
  const char* name;
  std::optional<double> rewardAfterClose;
  bool closedEarly;
  const char* outcome;
  int canceled;
};

class IronSourceProviderRewardedTest : public IronSourceProviderTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(IronSourceProviderRewardedTest, TheOutcomeWaitsOneSecondAfterTheCloseForALateReward) {
  auto settings = Networks({{"Alpha", 1.0, 0.2, 0.02, {}}});
  settings.rewardAfterCloseSeconds = GetParam().rewardAfterClose;
  Start(settings, false);
  Pass(0.5);
  ASSERT_TRUE(provider->IsVideoAvailable("double_coins"));
  Take();
  provider->ShowVideo("double_coins");
  EXPECT_TRUE(provider->IsVideoShowed());
  // The count of shown videos is stored at the moment of showing and does not depend on how the
  // video ends, so it is still 1 in the final check.
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("zelsdk_showed_video"), 1);
  // A full rewarded video lasts 6 s, so 6.05 s reaches its own close. After 2 s it is still open
  // and has to be closed by hand.
  Pass(GetParam().closedEarly ? 2.0 : 6.05);
  if (GetParam().closedEarly) sdk->CloseShownAd();
  Pass(0.1);
  EXPECT_FALSE(provider->IsVideoShowed());
  Pass(0.7);
  // About 0.8 s after the close nothing may be decided, even if the reward has already come. The
  // next 0.4 s passes the one-second mark: a reward after 0.5 s counts as success, one after 1.5 s
  // is too late and the video counts as cancelled.
  EXPECT_EQ(Count(events, GetParam().outcome), 0u) << "decided before the second had passed";
  Pass(0.4);
  auto seen = Take();
  // The next video may finish loading during the wait. That event says nothing about the outcome,
  // so it is removed before the comparison.
  std::erase(seen, "VideoCached");
  EXPECT_EQ(seen, (std::vector<std::string>{"VideoRequest", "VideoCacheFail", "VideoDisplay(double_coins)", GetParam().outcome}));
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("zelsdk_canceled_video"), GetParam().canceled);
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("zelsdk_showed_video"), 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, IronSourceProviderRewardedTest,
                         ::testing::Values(RewardedCase{"RewardBeforeClose", std::nullopt, false, "VideoSuccess", 0},
                                           RewardedCase{"RewardHalfASecondAfterClose", 0.5, false, "VideoSuccess", 0},
                                           RewardedCase{"RewardTooLate", 1.5, false, "VideoCanceled", 1},
                                           RewardedCase{"ClosedEarly", std::nullopt, true, "VideoCanceled", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IronSourceProviderTest, ARewardedShowWithoutAVideoFailsOneFrameLater) {
  Start(Networks({{"Never", 0.0, 0.2, 0.001, {}}}), false);
  Pass(0.5);
  Take();
  provider->ShowVideo("double_coins");
  // The failure is held back for a frame, so the caller has returned from ShowVideo before its
  // handler runs.
  EXPECT_TRUE(Take().empty());
  engine.Frame(kStep);
  EXPECT_EQ(Take(), std::vector<std::string>{"VideoFail(double_coins)"});
  EXPECT_TRUE(Calls("mediation", "showRewardedVideo").empty());
  // A video that did not open must not raise the stored count.
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("zelsdk_showed_video"), 0);
}

TEST_F(IronSourceProviderTest, AWantedBannerPollsUntilTheSdkIsReadyAndIsAnnouncedTwice) {
  Start(Networks({{"Alpha", 1.0, 0.3, 0.001, {}}}), false);
  provider->ShowBanner();  // before initialization: polls once a second
  // The SDK is ready after 0.1 s, but the adapter looks again only after a full second. Nothing is
  // loaded at 0.9 s, and the load has started by 1.1 s.
  Pass(0.9);
  EXPECT_TRUE(Calls("mediation", "loadBanner").empty());
  Pass(0.2);
  ASSERT_EQ(Calls("mediation", "loadBanner").size(), 1u);
  EXPECT_TRUE(provider->isBannerCaching);
  Pass(0.4);
  auto seen = Take();
  std::erase(seen, "VideoCached");
  // One loaded banner raises the show event twice, so a handler has to tolerate the repeat.
  EXPECT_EQ(seen, (std::vector<std::string>{"BannerShow", "BannerShow"}));
  EXPECT_TRUE(provider->IsBannerShowed());
  EXPECT_TRUE(sdk->IsBannerDisplayed());
  sdk->Click();
  Pass(0.1);
  EXPECT_EQ(Take(), std::vector<std::string>{"ClickOnBanner(IronSource)"});

  provider->HideBanner();
  // The hide event is delayed by a frame, unlike the call itself, so the list is still empty here.
  EXPECT_TRUE(Take().empty());
  engine.Frame(kStep);
  EXPECT_EQ(Take(), std::vector<std::string>{"BannerHide"});
  EXPECT_FALSE(sdk->IsBannerDisplayed());
  EXPECT_TRUE(provider->bannerShowed);  // hiding a loaded banner leaves the wish unchanged
}

TEST_F(IronSourceProviderTest, ABannerHiddenWhileLoadingIsHiddenAgainOnceLoaded) {
  Start(Networks({{"Alpha", 1.0, 0.5, 0.001, {}}}), false);
  Pass(0.2);
  provider->ShowBanner();
  // Both calls fall in the same frame, while the load needs 0.5 s. Hiding at this stage withdraws
  // the wish, whereas hiding a loaded banner keeps it.
  provider->HideBanner();
  EXPECT_FALSE(provider->bannerShowed);
  Pass(0.6);
  auto seen = Take();
  std::erase(seen, "VideoCached");
  // The load is not cancelled. When it completes, the banner is announced and then hidden at once,
  // which is why a show event comes first.
  EXPECT_EQ(seen, (std::vector<std::string>{"BannerShow", "BannerHide"}));
  EXPECT_FALSE(provider->IsBannerShowed());
  EXPECT_FALSE(sdk->IsBannerDisplayed());
}

TEST_F(IronSourceProviderTest, AFailedBannerLoadIsDestroyedAndRetriedNextFrameWhileWanted) {
  Start(Networks({{"Never", 0.0, 0.3, 0.001, {}}}), false);
  Pass(0.2);
  provider->ShowBanner();
  // Covers three answers of 0.3 s and a frame after each for the retry. The checks use lower
  // bounds because the rounding to frames decides how many attempts fit.
  Pass(0.3 + 0.3 + 0.3 + 3 * kStep);
  EXPECT_GE(Count(Take(), "BannerNotShown"), 2u);
  EXPECT_GE(Calls("mediation", "destroyBanner").size(), 2u);
  EXPECT_GE(Calls("mediation", "loadBanner").size(), 3u);
  // Each failure goes with one destroy call, so a failed banner is not left behind when the next
  // load starts.
  EXPECT_EQ(Count(milestones, "banner failed to cache"), Calls("mediation", "destroyBanner").size());
}

struct ImpressionCase {
  const char* name;
  std::optional<double> revenue;
  bool trackingDisabled;
};

class IronSourceProviderImpressionTest : public IronSourceProviderTest, public ::testing::WithParamInterface<ImpressionCase> {};

TEST_P(IronSourceProviderImpressionTest, APaidImpressionReachesTheTrackerAnalyticsAndAttribution) {
  const auto& param = GetParam();
  if (param.trackingDisabled) parameters["ZELSDK_DISABLE_SENDING_IMPRESSION_DATA_IS"] = "TRUE";
  Start(Networks({{"Alpha", 1.0, 0.2, param.revenue, {}}}));
  Pass(0.6);
  provider->ShowAdWithLocation("level_end");
  const bool paid = param.revenue.has_value();
  // The condition has to match the case. An impression without revenue sends nothing, so there is
  // nothing to wait for, and with the upload switched off the lifetime revenue stays 0 and waiting
  // for it would time out.
  const auto arrived = [&] {
    std::lock_guard lock(outside.mutex);
    return !paid || (!outside.analytics.empty() && (param.trackingDisabled || provider->impressionTracker->lifetimeRevenue > 0));
  };
  ASSERT_TRUE(engine.PumpUntil(arrived));
  Pass(3.1);
  // The tracker uploads asynchronously. The server's rows can be read only when its list is empty
  // and no request is under way.
  const auto uploaded = [&] { return provider->impressionTracker->impressionList.empty() && !provider->impressionTracker->impressionSending; };
  ASSERT_TRUE(engine.PumpUntil(uploaded));

  std::lock_guard lock(outside.mutex);
  if (!paid) {
    EXPECT_TRUE(outside.analytics.empty());
    EXPECT_TRUE(outside.revenues.empty());
    EXPECT_EQ(provider->impressionTracker->lifetimeRevenue, 0.0);
    EXPECT_TRUE(Inspect("impressions").empty());
    return;
  }
  ASSERT_EQ(outside.revenues.size(), 1u);
  // Revenue goes to attribution directly on the SDK's thread, so whatever is plugged in there must
  // cope with calls from outside the main thread.
  EXPECT_FALSE(outside.revenues[0].onMainThread);
  EXPECT_EQ(outside.revenues[0].network, "Alpha");
  EXPECT_EQ(outside.revenues[0].revenue, *param.revenue);
  EXPECT_EQ(outside.revenues[0].parameters,
            (Tamrel::Attribution::TextMap{{"ad_format", "interstitial"}, {"ad_unit_name", "Alpha interstitial"}}));
  ASSERT_EQ(outside.analytics.size(), 1u);
  EXPECT_EQ(outside.analytics[0].first, "ad_impression");
  // Analytics puts the placement into ad_unit_name, while attribution above gets the network's own
  // unit name, "Alpha interstitial". The two must not be swapped.
  const Tamrel::Firebase::EventParameters expected = {{"ad_platform", std::string("ironSource")}, {"ad_source", std::string("Alpha")},
                                                      {"ad_format", std::string("interstitial")}, {"ad_unit_name", std::string("level_end")},
                                                      {"currency", std::string("USD")},          {"value", *param.revenue}};
  EXPECT_EQ(outside.analytics[0].second, expected);

  const auto rows = Inspect("impressions");
  // The switch stops only the tracker. The attribution and analytics checks above have already run
  // for this case and expect the same values as without it.
  if (param.trackingDisabled) {
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(provider->impressionTracker->lifetimeRevenue, 0.0);
    return;
  }
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["route"], "/send-data/ironsource/v1");
  // The stored body may be JSON or a string holding JSON, so a string is parsed first.
  const auto body = rows[0]["body"].is_string() ? nlohmann::json::parse(rows[0]["body"].get<std::string>()) : rows[0]["body"];
  EXPECT_EQ(body["ad_mediation"], "IronSource");
  EXPECT_EQ(body["adNetwork"], "Alpha");
  EXPECT_EQ(body["placement"], "level_end");
  EXPECT_EQ(provider->impressionTracker->lifetimeRevenue, *param.revenue);
}

INSTANTIATE_TEST_SUITE_P(Impressions, IronSourceProviderImpressionTest,
                         ::testing::Values(ImpressionCase{"Paid", 0.004, false}, ImpressionCase{"WithoutRevenue", std::nullopt, false},
                                           ImpressionCase{"UploadSwitchedOff", 0.004, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IronSourceProviderTest, TheAppKeyNeverReachesTheEngineLogTheCallLogOrItsFile) {
  Engine::ScopedLogCapture log;
  Start(Networks({{"Alpha", 1.0, 0.2, 0.003, {}}}));
  Pass(0.6);
  // Integration check, both ad types and their full running times are all exercised, so that the
  // search below covers the log output of each. The 7.2 s is the 6 s video plus the one-second
  // wait for a late reward.
  sdk->ValidateIntegration();
  provider->ShowAdWithLocation("level_end");
  Pass(3.2);
  provider->ShowVideo("double_coins");
  Pass(7.2);

  for (const auto& entry : log->Entries()) EXPECT_EQ(entry.message.find(kAppKey), std::string::npos) << entry.message;
  for (const auto& call : Engine::SdkCallLog::Current()->Calls()) EXPECT_EQ(call.args.dump().find(kAppKey), std::string::npos);
  for (const auto& text : milestones) EXPECT_EQ(text.find(kAppKey), std::string::npos);
  std::ifstream in(Engine::SdkCallLog::Current()->file());
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Proves that the file was found and holds the init call. Otherwise an empty file would pass the
  // search for the key.
  EXPECT_NE(written.find("\"call\":\"init\""), std::string::npos);
  EXPECT_EQ(written.find(kAppKey), std::string::npos);
}

TEST_F(IronSourceProviderTest, ADestroyedAdapterHearsNothingOfCallbacksStillOnTheirWay) {
  Start(Networks({{"Alpha", 1.0, 0.2, 0.002, {}}}));
  Pass(0.6);
  provider->ShowAdWithLocation("level_end");
  Engine::Object::Destroy(provider->gameObject());
  engine.Frame(kStep);  // gone at the end of this frame
  // Discards what was reported up to the end of the adapter's life. Anything in the list
  // afterwards came from a destroyed adapter.
  Take();
  // The lock is held only inside this lambda. Keeping it during the frames below would block the
  // impression thread, and the milestone listener takes the same mutex.
  const auto analyticsBefore = [&] {
    std::lock_guard lock(outside.mutex);
    return outside.analytics.size();
  }();
  Pass(3.5);  // the impression, the close and the next load's answer arrive meanwhile
  EXPECT_TRUE(Take().empty());
  // Shows that the SDK really closed the ad in the meantime, so the empty event list means that
  // callbacks were dropped, not that none were due.
  EXPECT_EQ(Calls("mediation", "adClosed").size(), 1u);
  std::lock_guard lock(outside.mutex);
  EXPECT_EQ(outside.analytics.size(), analyticsBefore);
}

TEST_F(IronSourceProviderTest, PauseAndResumeReachTheSdk) {
  Start(Networks({{"Alpha", 1.0, 0.2, 0.001, {}}}));
  // Each change of the pause state must reach the SDK as its own call, with true for the pause and
  // false for the resume.
  engine.runtime().SetPaused(true);
  engine.runtime().SetPaused(false);
  const auto calls = Calls("mediation", "onApplicationPause");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args["paused"], true);
  EXPECT_EQ(calls[1].args["paused"], false);
}

}  // namespace
}  // namespace Vantorq::HyperCasual
