// The mediation SDK stand-in: the seeded waterfall and its latencies, callbacks on the main
// thread and impressions on a thread of their own, headless ads that end after their length in
// real time, capped placements, banners, the reports, the settings file, and the app key that
// stays out of every log.
#include "sdks/mediation/MediationSdk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/async/MainThreadQueue.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/log/Debug.h"
#include "sdks/SdkCallLog.h"
#include "media/Texture.h"
#include "sdks/mediation/AdPresentation.h"

namespace {

using namespace Engine::Mediation;

// Drives the mediation SDK through whole ad lifecycles with invented networks and compares the
// callbacks, written as lines by RecordingListener, with expected sequences. Networks builds the
// settings, Started installs the listener and initializes, and Pass moves time on in small frames,
// so latencies and ad lengths are simulated. Take empties the recorded lines, so each check sees
// what came since the previous one. Separate tests without the fixture turn on the overlay, which
// headless runs do not use, and read the settings file.
constexpr std::string_view kAppKey = "mk-51f0e2-secret-app-key";

// Every callback as a line, with the thread it came on.
class RecordingListener final : public MediationListener {
 public:
  void OnInitializationCompleted() override { Note("init"); }
  // Impressions are kept apart from the lines: they come on another thread, so their place among
  // the lines could not be predicted, and Note would clear allOnMainThread.
  void OnImpressionDataReady(const ImpressionData& data) override {
    std::lock_guard lock(mutex_);
    impressions.push_back(data);
    impressionThreads.push_back(std::this_thread::get_id());
  }
  void OnSegmentReceived(const std::string& name) override { Note("segment " + name); }
  void OnInterstitialAdReady() override { Note("interstitial ready"); }
  void OnInterstitialAdLoadFailed(const AdError& error) override { Note("interstitial failed " + std::to_string(error.code)); }
  void OnInterstitialAdOpened() override { Note("interstitial opened"); }
  void OnInterstitialAdShowSucceeded() override { Note("interstitial show succeeded"); }
  void OnInterstitialAdShowFailed(const AdError& error) override { Note("interstitial show failed " + std::to_string(error.code)); }
  void OnInterstitialAdClicked() override { Note("interstitial clicked"); }
  void OnInterstitialAdClosed() override { Note("interstitial closed"); }
  void OnRewardedVideoAdOpened() override { Note("rewarded opened"); }
  void OnRewardedVideoAdClosed() override { Note("rewarded closed"); }
  // Gives lines such as "rewarded double_coins Coins", so both the placement and the reward are
  // compared.
  void OnRewardedVideoAdRewarded(const RewardPlacement& p) override { Note("rewarded " + p.placementName + " " + p.rewardName); }
  void OnRewardedVideoAvailabilityChanged(bool available) override { Note(available ? "available" : "unavailable"); }
  void OnRewardedVideoAdStarted() override { Note("rewarded started"); }
  void OnRewardedVideoAdEnded() override { Note("rewarded ended"); }
  void OnRewardedVideoAdShowFailed(const AdError& error) override { Note("rewarded show failed " + std::to_string(error.code)); }
  void OnBannerAdLoaded() override { Note("banner loaded"); }
  void OnBannerAdLoadFailed(const AdError& error) override { Note("banner failed " + std::to_string(error.code)); }
  void OnBannerAdClicked() override { Note("banner clicked"); }

  // Moves the lines out and leaves an empty list in one locked step, so no line is lost or seen
  // twice.
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines, {});
  }
  std::vector<ImpressionData> Impressions() {
    std::lock_guard lock(mutex_);
    return impressions;
  }
  std::vector<std::thread::id> ImpressionThreads() {
    std::lock_guard lock(mutex_);
    return impressionThreads;
  }
  // Starts true and can only turn false, so a single callback on the wrong thread is remembered.
  bool allOnMainThread = true;

 private:
  void Note(std::string line) {
    std::lock_guard lock(mutex_);
    allOnMainThread = allOnMainThread && Engine::MainThreadQueue::OnMainThread();
    lines.push_back(std::move(line));
  }
  std::mutex mutex_;
  std::vector<std::string> lines;
  std::vector<ImpressionData> impressions;
  std::vector<std::thread::id> impressionThreads;
};

// The members of a network, in order, are its name, fill rate, load latency in seconds, revenue
// per impression and capped placements. The times set here are what the durations passed in the
// tests are measured against: 0.1 s to initialize, 4 s for an interstitial, 10 s for a rewarded
// video and 2 s before a rewarded retry.
MediationSettings Networks(std::vector<MediationNetwork> networks, std::uint64_t seed = 7) {
  MediationSettings settings;
  settings.seed = seed;
  settings.networks = std::move(networks);
  settings.initSeconds = 0.1;
  settings.interstitialSeconds = 4.0;
  settings.rewardedSeconds = 10.0;
  settings.rewardedRetrySeconds = 2.0;
  return settings;
}

class MediationSdkTest : public EngineTest::EngineFixture {
 protected:
  // The listener goes in before Init so that "init" is recorded. The 0.2 s cover the 0.1 s of
  // initialization, after which the first rewarded load is already under way; tests that want a
  // clean list call Take first.
  std::shared_ptr<MediationSdk> Started(MediationSettings settings) {
    auto sdk = std::make_shared<MediationSdk>(std::move(settings));
    sdk->SetListener(listener);
    sdk->Init(kAppKey);
    Pass(0.2);
    return sdk;
  }
  // Real time in frames of 0.05 s.
  void Pass(double seconds) {
    // The small margin absorbs the rounding of repeated additions of 0.05, which could otherwise
    // cost an extra frame. Pass(0.2) runs four frames.
    for (double passed = 0; passed < seconds - 1e-9; passed += 0.05) Frame(0.05f);
  }
  static std::vector<Engine::SdkCall> Calls(std::string_view call) { return Engine::SdkCallLog::Current()->Calls("mediation", call); }

  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(MediationSdkTest, InitCompletesOnTheMainThreadAndLoadsTheRewardedVideoByItself) {
  auto sdk = std::make_shared<MediationSdk>(Networks({{"Alpha", 1.0, 0.5, 0.002, {}}}));
  sdk->SetListener(listener);
  sdk->Init(kAppKey);
  EXPECT_TRUE(listener->Take().empty());  // never inside the call
  EXPECT_FALSE(sdk->IsInitialized());
  // 0.15 s is past the 0.1 s of initialization but well short of the further 0.5 s the rewarded
  // load needs, so the two callbacks are seen separately.
  Pass(0.15);
  EXPECT_EQ(listener->Take(), std::vector<std::string>{"init"});
  Pass(0.5);
  EXPECT_EQ(listener->Take(), std::vector<std::string>{"available"});
  EXPECT_TRUE(sdk->IsRewardedVideoAvailable());
  EXPECT_TRUE(listener->allOnMainThread);
}

TEST_F(MediationSdkTest, WaterfallAsksNetworksInOrderAndAnswersAfterTheirSummedLatency) {
  auto sdk = Started(Networks({{"Never", 0.0, 1.0, 0.001, {}}, {"Always", 1.0, 2.0, 0.003, {}}}));
  listener->Take();
  sdk->LoadInterstitial();
  // Never takes 1 s to decline and Always 2 s to fill, so the answer is due at 3 s: not by 2.9,
  // but by 3.1.
  Pass(2.9);
  // Only this line is ruled out, because the rewarded video loads by itself in the same period and
  // may report too.
  for (const auto& line : listener->Take()) EXPECT_NE(line, "interstitial ready");
  Pass(0.2);
  const auto lines = listener->Take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "interstitial ready"), lines.end());
  const auto fills = Engine::SdkCallLog::Current()->Calls("mediation", "fill");
  // The log also holds the rewarded video's fills, so the entry is picked by its format.
  const auto interstitial = std::find_if(fills.begin(), fills.end(), [](const auto& c) { return c.args["format"] == "interstitial"; });
  ASSERT_NE(interstitial, fills.end());
  EXPECT_EQ(interstitial->args["tried"], nlohmann::ordered_json::parse(R"(["Never","Always"])"));
  EXPECT_EQ(interstitial->args["network"], "Always");
}

TEST_F(MediationSdkTest, NoNetworkFillingFailsTheLoadAndARewardedRetryFollows) {
  auto sdk = Started(Networks({{"Never", 0.0, 0.5, 0.001, {}}}));
  sdk->LoadInterstitial();
  // The single network needs 0.5 s to decline, and by 0.6 s both the interstitial and the rewarded
  // load have failed.
  Pass(0.6);
  const auto lines = listener->Take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "interstitial failed 509"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "unavailable"), lines.end());
  // Counted before the wait, so that the retry shows up as growth: 2 s of pause and 0.5 s of
  // latency fit into the 2.6 s below.
  const auto before = Calls("fill").size();
  Pass(2.6);  // the rewarded retry after rewardedRetrySeconds and its latency
  EXPECT_GT(Calls("fill").size(), before);
  EXPECT_TRUE(listener->Take().empty());  // availability is reported only when it changes
}

// The fill decisions of a run of loads, as the call log shows them.
std::vector<std::string> FillSequence(std::uint64_t seed, const std::function<void(double)>& pass) {
  // The rates apply in turn: Alpha fills 0.4 of the loads, Beta 0.6 * 0.3 = 0.18, Gamma 0.42 * 0.5
  // = 0.21, and the remaining 0.21 stay unfilled. The seed decides which load gets which outcome.
  auto sdk = std::make_shared<MediationSdk>(
      Networks({{"Alpha", 0.4, 0.1, 0.002, {}}, {"Beta", 0.3, 0.1, 0.001, {}}, {"Gamma", 0.5, 0.1, 0.0005, {}}}, seed));
  const auto listener = std::make_shared<MediationListener>();
  sdk->SetListener(listener);
  sdk->Init(kAppKey);
  pass(0.2);
  // The call log goes on growing while the test runs this function three times, so the count marks
  // where this run's entries begin.
  const auto first = Engine::SdkCallLog::Current()->Calls("mediation", "fill").size();
  for (int i = 0; i < 24; ++i) {
    sdk->LoadInterstitial();
    // Asking all three networks takes at most 0.3 s, so every load has its answer by now.
    pass(0.4);
    // Showing uses up the filled ad, so the next load starts from nothing.
    if (sdk->IsInterstitialReady()) sdk->ShowInterstitial("level_end");
    // Longer than the 4 s of the ad, which has therefore closed before the next load.
    pass(4.1);
  }
  std::vector<std::string> sequence;
  const auto fills = Engine::SdkCallLog::Current()->Calls("mediation", "fill");
  for (std::size_t i = first; i < fills.size(); ++i) {
    // Rewarded loads run alongside and would otherwise be mixed into the sequence.
    if (fills[i].args["format"] != "interstitial") continue;
    // A null network means that nobody filled; it becomes "-" so that unfilled loads count as
    // outcomes too.
    sequence.push_back(fills[i].args["network"].is_null() ? "-" : fills[i].args["network"].get<std::string>());
  }
  return sequence;
}

TEST_F(MediationSdkTest, TheSameSeedRepeatsEveryFillDecisionAndAnotherSeedDoesNot) {
  const auto pass = [this](double seconds) { Pass(seconds); };
  const auto first = FillSequence(11, pass);
  const auto again = FillSequence(11, pass);
  const auto other = FillSequence(12, pass);
  // One entry per load. Without this check, two empty sequences would also compare equal.
  ASSERT_EQ(first.size(), 24u);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  // Every outcome occurs over 24 loads at these fill rates.
  for (const char* outcome : {"Alpha", "Beta", "Gamma", "-"}) EXPECT_NE(std::find(first.begin(), first.end(), outcome), first.end()) << outcome;
}

TEST_F(MediationSdkTest, HeadlessInterstitialClosesByItselfAfterItsLengthWithAnImpressionOnAnotherThread) {
  auto sdk = Started(Networks({{"Alpha", 1.0, 0.1, 0.0025, {}}}));
  sdk->LoadInterstitial();
  Pass(0.2);
  listener->Take();
  sdk->ShowInterstitial("level_end");
  // Callbacks are queued rather than made inside the show call, so a frame has to run before they
  // can be read.
  Frame(0.05f);
  EXPECT_EQ(listener->Take(), (std::vector<std::string>{"interstitial opened", "interstitial show succeeded"}));
  EXPECT_TRUE(sdk->IsShowingAd());
  sdk->Click();
  // 0.05 + 3.8 = 3.85 s is still inside the 4 s of the ad; the 0.3 s that follow take it past the
  // end.
  Pass(3.8);
  EXPECT_EQ(listener->Take(), std::vector<std::string>{"interstitial clicked"});
  Pass(0.3);
  EXPECT_EQ(listener->Take(), std::vector<std::string>{"interstitial closed"});
  EXPECT_FALSE(sdk->IsInterstitialReady());

  // The impression comes from a real thread that simulated frames do not drive, so this waits in
  // actual time: up to 2000 naps of at least a millisecond, ending as soon as one arrives.
  for (int i = 0; i < 2000 && listener->Impressions().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto impressions = listener->Impressions();
  ASSERT_EQ(impressions.size(), 1u);
  EXPECT_NE(listener->ImpressionThreads()[0], std::this_thread::get_id());
  EXPECT_EQ(impressions[0].adUnit, "interstitial");
  EXPECT_EQ(impressions[0].placement, "level_end");
  EXPECT_EQ(impressions[0].adNetwork, "Alpha");
  // Compared exactly, because the network's figure is passed on without arithmetic.
  EXPECT_EQ(impressions[0].revenue, 0.0025);
  EXPECT_EQ(impressions[0].allData["revenue"], 0.0025);
  EXPECT_EQ(impressions[0].allData["placement"], "level_end");
}

struct RewardCase {
  const char* name;
  // Empty means that the reward comes before the close; a number is the delay in seconds after it.
  std::optional<double> rewardAfterClose;
  bool closedEarly;
  std::vector<std::string> expected;
};

class MediationSdkRewardTest : public MediationSdkTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(MediationSdkRewardTest, RewardedVideoPlaysToItsEndThenRewardsAndCloses) {
  auto settings = Networks({{"Alpha", 1.0, 0.1, 0.01, {}}});
  settings.rewardAfterCloseSeconds = GetParam().rewardAfterClose;
  auto sdk = Started(settings);
  Pass(0.2);
  listener->Take();
  sdk->ShowRewardedVideo("double_coins");
  // 10.1 s runs past the 10 s of the video, while 3 s leaves it unfinished, so that the close
  // below comes before the reward is earned.
  Pass(GetParam().closedEarly ? 3.0 : 10.1);
  if (GetParam().closedEarly) sdk->CloseShownAd();
  // Leaves time for the reward that follows the close by 0.5 s, and for a wrongly granted one to
  // show up.
  Pass(1.0);
  auto lines = listener->Take();
  // The next rewarded video is loaded after the close.
  std::erase(lines, "available");
  EXPECT_EQ(lines, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, MediationSdkRewardTest,
    ::testing::Values(RewardCase{"RewardBeforeClose", std::nullopt, false,
                                 {"unavailable", "rewarded opened", "rewarded started", "rewarded ended", "rewarded double_coins Coins", "rewarded closed"}},
                      RewardCase{"RewardAfterClose", 0.5, false,
                                 {"unavailable", "rewarded opened", "rewarded started", "rewarded ended", "rewarded closed", "rewarded double_coins Coins"}},
                      RewardCase{"ClosedEarlyEarnsNothing", std::nullopt, true,
                                 {"unavailable", "rewarded opened", "rewarded started", "rewarded closed"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediationSdkTest, ShowsWithoutAReadyAdOrForACappedPlacementFail) {
  auto sdk = Started(Networks({{"Alpha", 1.0, 0.1, 0.001, {"level_start"}}}));
  listener->Take();
  sdk->ShowInterstitial("level_end");
  Frame(0.05f);
  // Nothing has been loaded yet, which has a code of its own, different from the one for a capped
  // placement below.
  EXPECT_EQ(listener->Take(), std::vector<std::string>{"interstitial show failed 1036"});
  sdk->LoadInterstitial();
  Pass(0.2);
  listener->Take();
  // Capping belongs to the placement, not to the ad: the same loaded interstitial may be shown at
  // level_end.
  EXPECT_TRUE(sdk->IsInterstitialPlacementCapped("level_start"));
  EXPECT_FALSE(sdk->IsInterstitialPlacementCapped("level_end"));
  sdk->ShowInterstitial("level_start");
  Frame(0.05f);
  EXPECT_EQ(listener->Take(), std::vector<std::string>{"interstitial show failed 524"});
  EXPECT_TRUE(sdk->IsInterstitialReady());  // a refused show keeps the ad
}

TEST_F(MediationSdkTest, ABannerIsOnScreenOnceLoadedUntilHiddenAndADestroyedLoadNeverAnswers) {
  auto sdk = Started(Networks({{"Alpha", 1.0, 0.5, 0.001, {}}}));
  sdk->LoadBanner(BannerSize::Smart, BannerPosition::Bottom);
  Pass(0.6);
  EXPECT_TRUE(sdk->IsBannerLoaded());
  EXPECT_TRUE(sdk->IsBannerDisplayed());
  sdk->HideBanner();
  // Hiding takes effect inside the call, without a frame in between, and DisplayBanner brings the
  // banner back without another load.
  EXPECT_FALSE(sdk->IsBannerDisplayed());
  sdk->DisplayBanner();
  // With no full-screen ad showing, the click goes to the banner.
  sdk->Click();
  listener->Take();
  Frame(0.05f);
  EXPECT_EQ(listener->Take(), std::vector<std::string>{"banner clicked"});

  sdk->LoadBanner(BannerSize::Smart, BannerPosition::Bottom);
  // The load needs 0.5 s and is still open here. The 0.6 s that follow would have let it finish,
  // so the empty list shows that it was dropped.
  sdk->DestroyBanner();
  Pass(0.6);
  EXPECT_TRUE(listener->Take().empty());
  EXPECT_FALSE(sdk->IsBannerLoaded());
  const auto load = Calls("loadBanner").back();
  EXPECT_EQ(load.args["size"], "SMART");
  EXPECT_EQ(load.args["position"], "BOTTOM");
}

TEST_F(MediationSdkTest, TheAppKeyStaysOutOfTheCallLogItsFileAndTheEngineLog) {
  // Capturing begins before the SDK is created, so the messages written during Init are searched
  // too.
  Engine::ScopedLogCapture log;
  auto sdk = Started(Networks({{"Alpha", 1.0, 0.1, 0.001, {}}}));
  sdk->SetMetaData("do_not_sell", "false");
  sdk->ValidateIntegration();
  sdk->LoadInterstitial();
  Pass(0.2);
  sdk->ShowInterstitial("level_end");
  Pass(4.1);

  const auto logFile = Engine::SdkCallLog::Current()->file();
  ASSERT_FALSE(logFile.empty());
  std::ifstream in(logFile);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A known entry has to be found first; on an unreadable or empty file the search for the key
  // would prove nothing.
  EXPECT_NE(written.find("\"call\":\"init\""), std::string::npos);
  EXPECT_EQ(written.find(kAppKey), std::string::npos);
  for (const auto& call : Engine::SdkCallLog::Current()->Calls()) EXPECT_EQ(call.args.dump().find(kAppKey), std::string::npos);
  for (const auto& entry : log->Entries()) EXPECT_EQ(entry.message.find(kAppKey), std::string::npos) << entry.message;
  EXPECT_EQ(Calls("init").back().args["appKeySet"], true);
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "App key: set"));
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "--------------- Alpha --------------- VERIFIED"));
}

TEST_F(MediationSdkTest, TheTestSuiteNeedsItsMetadataBeforeInit) {
  Engine::ScopedLogCapture log;
  // Started sets no metadata before Init, so this object refuses to open the suite and says why in
  // a warning.
  auto refused = Started(Networks({{"Alpha", 1.0, 0.1, 0.001, {}}}));
  refused->LaunchTestSuite();
  EXPECT_TRUE(log->Contains(Engine::LogType::Warning, "Mediation test suite: set the metadata is_test_suite=enable before init"));

  // The values reappear in the text: a rate of 0.25 as 25%, the latency with two decimals and the
  // empty revenue as "none".
  auto sdk = std::make_shared<MediationSdk>(Networks({{"Alpha", 0.25, 1.5, std::nullopt, {"level_start"}}}));
  sdk->SetMetaData("is_test_suite", "enable");
  sdk->Init(kAppKey);
  Pass(0.2);
  sdk->LaunchTestSuite();
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "Mediation test suite: Alpha fill 25% latency 1.50 s revenue none capped [level_start]"));
}

TEST_F(MediationSdkTest, SegmentsAndConsentAreRecordedAndTheSegmentIsEchoed) {
  auto sdk = Started(Networks({{"Alpha", 1.0, 0.1, 0.001, {}}}));
  listener->Take();
  Segment segment;
  segment.name = "whales";
  segment.SetCustom("tier", "gold");
  segment.SetCustom("RAMMemory", "4096");
  // Setting a name again replaces its value, so one "tier" entry is expected, with platinum.
  segment.SetCustom("tier", "platinum");
  sdk->SetSegment(segment);
  sdk->SetConsent(false);
  Frame(0.05f);
  EXPECT_EQ(listener->Take(), std::vector<std::string>{"segment whales"});
  EXPECT_EQ(Calls("setSegment").back().args["customs"], nlohmann::ordered_json::parse(R"({"tier":"platinum","RAMMemory":"4096"})"));
  EXPECT_EQ(Calls("setConsent").back().args["consent"], false);
}

// In a window the ad is drawn on the overlay and waits for its close button.
TEST(MediationSdkWindowTest, TheOverlayShowsTheAdUntilItsCloseButtonIsPressed) {
  EngineTest::TempFolder folder;
  auto options = EngineTest::TestOptions(folder.path());
  // Batch mode has to be switched off before the runtime is built, which is why this test makes
  // its own instead of using the fixture.
  options.batchMode = false;
  Engine::Runtime runtime(options);
  const auto pass = [&runtime](double seconds) {
    for (double passed = 0; passed < seconds - 1e-9; passed += 0.05) runtime.Step(0.05f);
  };
  // Reads the last drawn frame, so a change shows only after another step.
  const auto texts = [] {
    std::vector<std::string> drawn;
    for (const auto& item : Engine::UI::ImmediateGui::Current().lastFrame().items()) drawn.push_back(item.text);
    return drawn;
  };
  const auto listener = std::make_shared<RecordingListener>();
  auto settings = Networks({{"Alpha", 1.0, 0.1, 0.001, {}}});
  settings.closeButtonDelaySeconds = 2.0;
  auto sdk = std::make_shared<MediationSdk>(settings);
  sdk->SetListener(listener);
  sdk->Init(kAppKey);
  sdk->LoadInterstitial();  // refused: not initialized yet
  pass(0.2);
  sdk->LoadInterstitial();
  pass(0.2);
  listener->Take();
  sdk->ShowInterstitial("level_end");
  pass(0.1);
  // 0.1 s into the 2 s delay the last label is still the count; "Close" takes its place once the
  // delay is over.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Advertisement", "Alpha\nlevel_end", "2"}));

  // The card is the ad: a tap on it is a click (pixels from the bottom-left corner).
  Engine::ScriptedInput::Play(std::make_shared<Engine::ScriptedInput>(Engine::ScriptedInput().Tap(0, {540, 960})));
  pass(0.2);
  // With the 0.3 s before it this exceeds the 4 s length, at which a headless ad would have
  // closed; here it must still be showing.
  pass(settings.interstitialSeconds);
  EXPECT_TRUE(sdk->IsShowingAd());
  EXPECT_EQ(texts().back(), "Close");
  // Measured from the bottom, a y of 1840 is near the top edge, where the close button sits.
  Engine::ScriptedInput::Play(std::make_shared<Engine::ScriptedInput>(Engine::ScriptedInput().Tap(0, {900, 1840})));
  pass(0.2);
  EXPECT_FALSE(sdk->IsShowingAd());
  EXPECT_EQ(listener->Take(), (std::vector<std::string>{"interstitial opened", "interstitial show succeeded", "interstitial clicked",
                                                         "interstitial closed"}));
  EXPECT_TRUE(texts().empty());

  // The banner is a strip along the bottom while it is displayed.
  sdk->LoadBanner(BannerSize::Smart, BannerPosition::Bottom);
  pass(0.2);
  EXPECT_EQ(texts(), std::vector<std::string>{"Ad - Alpha"});
  // 40 pixels above the bottom edge falls inside the banner strip.
  Engine::ScriptedInput::Play(std::make_shared<Engine::ScriptedInput>(Engine::ScriptedInput().Tap(0, {540, 40})));
  pass(0.2);
  auto lines = listener->Take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "banner clicked"), lines.end());
  sdk->HideBanner();
  pass(0.1);
  EXPECT_TRUE(texts().empty());

  // Closed from outside, the ad leaves the screen at once.
  sdk->LoadInterstitial();
  pass(0.2);
  sdk->ShowInterstitial("level_end");
  pass(0.1);
  EXPECT_FALSE(texts().empty());
  sdk->CloseShownAd();
  pass(0.1);
  EXPECT_TRUE(texts().empty());
}

// A wide picture, as a banner creative is.
struct WidePicture {
  int width() const { return 320; }
  int height() const { return 50; }
  std::span<const std::uint8_t> pixels() const { return bytes; }
  std::uint64_t version() const { return 1; }
  // Four bytes for each of the 320 * 50 pixels, matching the sizes above.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(320 * 50 * 4, 200);
};

// An ad with a creative shows it in its own shape inside the card; one without shows the card.
TEST(MediationSdkWindowTest, TheCreativeIsDrawnInsideTheCardKeepingItsShape) {
  EngineTest::TempFolder folder;
  auto options = EngineTest::TestOptions(folder.path());
  options.batchMode = false;
  Engine::Runtime runtime(options);
  const auto picture = Engine::UI::MakePicture(std::make_shared<const WidePicture>());
  for (const bool withCreative : {true, false}) {
    Engine::Mediation::AdScreen screen;
    screen.network = "Alpha";
    screen.placement = "level_end";
    if (withCreative) screen.creative = picture;
    // The callbacks do nothing because only the drawing is checked. The id must not be 0 and is
    // needed to take the screen down again.
    const int id = Engine::Mediation::PresentAdScreen(screen, [] {}, [](bool) {});
    ASSERT_NE(id, 0);
    runtime.Step(0.05f);
    // The items belong to the last frame, so everything read from this reference is checked before
    // the next step.
    const auto& items = Engine::UI::ImmediateGui::Current().lastFrame().items();
    const auto card = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.text == "Alpha\nlevel_end"; });
    ASSERT_NE(card, items.end());
    // The creative is the only image item expected, so its absence in the second pass shows that a
    // card alone draws none.
    const auto image = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.kind == Engine::UI::GuiItem::Kind::Image; });
    if (!withCreative) {
      EXPECT_EQ(image, items.end());
    } else {
      ASSERT_NE(image, items.end());
      EXPECT_EQ(image->picture, picture);
      // 320 / 50 = 6.4; a picture stretched to fill the card would have the card's proportions
      // instead.
      EXPECT_NEAR(image->rect.width / image->rect.height, 320.0f / 50.0f, 0.01f);
      EXPECT_NEAR(image->rect.width, card->rect.width, 0.5f);  // a wide picture spans the card
      EXPECT_NEAR(image->rect.y + image->rect.height / 2, card->rect.y + card->rect.height / 2, 0.5f);
    }
    Engine::Mediation::RemoveAdScreen(id);
    runtime.Step(0.05f);
    EXPECT_TRUE(Engine::UI::ImmediateGui::Current().lastFrame().items().empty());
  }
}

TEST(MediationSettingsTest, ThePackagedFileReads) {
  const auto settings = MediationSettings::Load(std::filesystem::path(COPTER_ASSETS_DIR) / MediationSettingsFile);
  EXPECT_EQ(settings.networks.size(), 3u);
  for (const auto& network : settings.networks) {
    EXPECT_FALSE(network.name.empty());
    // A rate of 0 would leave the network in the list without it ever being able to fill.
    EXPECT_GT(network.fillRate, 0.0);
    // Each network's picture is one of the emulator's sample creatives, which decode.
    const auto creative = settings.creatives.find(network.name);
    ASSERT_NE(creative, settings.creatives.end()) << network.name;
    EXPECT_TRUE(Engine::Media::Texture::Load(std::filesystem::path(COPTER_ASSETS_DIR) / creative->second)) << creative->second;
  }
}

// Each text has a single mistake, and the error has to contain the path to it, index included, as
// in networks[0].name.
TEST(MediationSettingsTest, MistakesNameTheMemberAtFault) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"{", "not JSON"},
      {"[]", "root"},
      {R"({"networks": {}})", "networks"},
      {R"({"networks": [{"fillRate": 1}]})", "networks[0].name"},
      {R"({"networks": [{"name": "A", "fillRate": 1.5}]})", "networks[0].fillRate"},
      {R"({"networks": [{"name": "A", "loadLatencySeconds": "slow"}]})", "networks[0].loadLatencySeconds"},
      {R"({"networks": [{"name": "A", "cappedPlacements": [3]}]})", "networks[0].cappedPlacements"},
      {R"({"networks": [{"name": "A", "creative": 7}]})", "networks[0].creative"},
      {R"({"seed": -1, "networks": []})", "seed"},
  };
  for (const auto& [text, member] : cases) {
    try {
      MediationSettings::Parse(text);
      // Reached only if Parse accepted the text. Recording a failure does not throw, so the
      // remaining cases still run.
      ADD_FAILURE() << text << " was accepted";
    } catch (const MediationSettingsError& error) {
      EXPECT_NE(std::string(error.what()).find(member), std::string::npos) << error.what();
    }
  }
  // An explicit null is valid for the revenue and gives an empty value, and the members left out
  // here are not required.
  const auto settings = MediationSettings::Parse(R"({"seed": 3, "networks": [{"name": "A", "revenuePerImpression": null}]})");
  EXPECT_EQ(settings.seed, 3u);
  EXPECT_FALSE(settings.networks.at(0).revenuePerImpression.has_value());
}

}  // namespace
