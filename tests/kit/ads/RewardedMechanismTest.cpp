// The rewarded mechanism: the choice between mediation and cross-promotion per request
// (interval turns, caps, fallback), readiness with and without cross-promotion, the reward
// decision of a cross-promotion ad and the preloading of the next one.
#include "kit/ads/mechanisms/RewardedMechanism.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "MechanismTestSupport.h"
#include "kit/crosspromo/Rewarded.h"

namespace Vantorq::HyperCasual {
namespace {

using MechanismTest::AdUnit;
using MechanismTest::TestAd;

// Builds a mechanism on the recording provider and notes what it reports to the game in `events`,
// in order, so a test can compare the whole course of a request.
class RewardedMechanismTest : public MechanismTest::Fixture {
 protected:
  RewardedMechanism* Make() {
    // Parameters have to be in place before this point: with preloading on, the first
    // cross-promotion ad is requested before Make returns.
    auto* made = RewardedMechanism::Create(nullptr, Services());
    made->Initialize();
    made->SetAdsProvider(provider);
    made->VideoSuccessEvent += [this] { events.emplace_back("success"); };
    made->VideoCanceledEvent += [this] { events.emplace_back("cancel"); };
    made->VideoFailEvent += [this](std::string placement) { events.push_back("fail " + placement); };
    made->VideoDisplayEvent += [this](std::string placement) { events.push_back("display " + placement); };
    return made;
  }

  // One request played to its end: 'M' mediation, 'C' cross-promotion, 'F' fail event.
  char Request(RewardedMechanism& mechanism, const std::string& placement = "double_coins") {
    const int showsBefore = ads.TotalShows();
    TakeCalls();
    events.clear();
    mechanism.ShowRewarded(placement);
    // The list has to hold this one command and nothing else. Raising videoSuccess then ends the
    // video, as the mediation would.
    if (TakeCalls() == std::vector<std::string>{"ShowVideo " + placement}) {
      provider->videoSuccess();
      return 'M';
    }
    if (ads.TotalShows() == showsBefore + 1) {
      // The cast holds because ads from this fixture's source are TestAd objects. Closing the ad
      // does not deliver the outcome yet; the frames let that happen and the next ad be loaded
      // before another request.
      static_cast<TestAd*>(mechanism.cpRewarded.get())->hidden();
      Frames(2);
      return 'C';
    }
    Frames(2);
    // Exactly one fail event with the right placement counts as F. Anything else becomes a
    // question mark, which no expected text contains, so the sequence test fails.
    return events == std::vector<std::string>{"fail " + placement} ? 'F' : '?';
  }

  std::vector<std::string> events;
};

// One run of requests on a single mechanism, with one letter of `expected` per request as Request
// returns them.
struct SequenceCase {
  const char* name;
  std::map<std::string, std::string> parameters;
  bool mediationReady;
  bool crossPromoAvailable;
  int requests;
  std::string expected;
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class RewardedSequence : public RewardedMechanismTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(RewardedSequence, ChoosesTheSourceOfEachRequest) {
  const auto& c = GetParam();
  parameters = c.parameters;
  provider->videoAvailable = c.mediationReady;
  ads.available[AdUnit::Rewarded] = c.crossPromoAvailable;
  auto* mechanism = Make();

  std::string outcome;
  // The same mechanism serves the whole run, because turns and caps depend on the requests before.
  for (int i = 0; i < c.requests; ++i) outcome += Request(*mechanism);

  EXPECT_EQ(outcome, c.expected);
  // The counter follows cross-promotion ads alone; mediation videos and failed requests leave it
  // as it is.
  EXPECT_EQ(mechanism->cpRewardedCounter, std::count(c.expected.begin(), c.expected.end(), 'C'));
}

// With both sources ready, an interval of 3 gives every third request to cross-promotion: MMC,
// then again. Zero gives it no turn but lets it stand in when mediation has nothing, while -1
// rules that out too. A cap of 2 with interval 1 yields CC and then MM from mediation; where
// mediation is not ready, a request past the cap fails.
INSTANTIATE_TEST_SUITE_P(
    Pacing, RewardedSequence,
    ::testing::Values(
        SequenceCase{"IntervalTwoAlternates", {{"QuibRewardedInterval", "2"}}, true, true, 4, "MCMC"},
        SequenceCase{"IntervalThree", {{"QuibRewardedInterval", "3"}}, true, true, 6, "MMCMMC"},
        SequenceCase{"IntervalZeroFallsBack", {{"QuibRewardedInterval", "0"}}, false, true, 2, "CC"},
        SequenceCase{"NegativeIntervalFails", {{"QuibRewardedInterval", "-1"}}, false, true, 2, "FF"},
        SequenceCase{"CapReachedFails",
                     {{"QuibRewardedInterval", "0"}, {"QuibRewardedMaxNumber", "1"}}, false, true, 3, "CFF"},
        SequenceCase{"CapStopsTurns",
                     {{"QuibRewardedInterval", "1"}, {"QuibRewardedMaxNumber", "2"}}, true, true, 4, "CCMM"},
        SequenceCase{"UnparsableIntervalIsZero", {{"QuibRewardedInterval", "x2"}}, true, true, 3, "MMM"},
        SequenceCase{"NothingReady", {{"QuibRewardedInterval", "2"}}, false, false, 2, "FF"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RewardCase {
  const char* name;
  bool grantReward;
  const char* outcome;
};
void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class RewardedOutcome : public RewardedMechanismTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardedOutcome, HiddenAdDecidesTheRewardAndTheNextOneIsLoaded) {
  parameters = {{"QuibRewardedInterval", "1"}};
  auto* mechanism = Make();
  mechanism->ShowRewarded("chest");
  TestAd* ad = ads.Last();
  ASSERT_NE(ad, nullptr);
  ad->shown();
  ad->grantReward = GetParam().grantReward;
  ad->hidden();
  EXPECT_EQ(events, std::vector<std::string>{"display chest"});  // the outcome waits a frame
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"display chest", GetParam().outcome}));
  EXPECT_EQ(ad->destroys, 1);
  EXPECT_EQ(ad->Subscribers(), 0u);
  // The next one is requested at once and held.
  EXPECT_EQ(ads.made.size(), 2u);
  // Two ads in total means the shown one was requested once; the second is its successor, held
  // ready for the next request.
  EXPECT_EQ(mechanism->cpRewarded.get(), ads.Last());
}

INSTANTIATE_TEST_SUITE_P(Reward, RewardedOutcome,
                         ::testing::Values(RewardCase{"Granted", true, "success"}, RewardCase{"NotGranted", false, "cancel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedMechanismTest, FailedCrossPromotionAdFailsWithThePlacementAndIsReplaced) {
  parameters = {{"QuibRewardedInterval", "1"}};
  auto* mechanism = Make();
  mechanism->ShowRewarded("chest");
  TestAd* ad = ads.Last();
  ad->showFailed();
  EXPECT_TRUE(events.empty());
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"fail chest"});
  EXPECT_EQ(ad->destroys, 1);
  // The source still owns the failed ad, so the new one cannot have got its address by chance and
  // the comparison is sound.
  EXPECT_NE(mechanism->cpRewarded.get(), ad);
  EXPECT_TRUE(mechanism->cpRewarded);
}

TEST_F(RewardedMechanismTest, ARepeatedCloseReportGrantsTheRewardOnce) {
  parameters = {{"QuibRewardedInterval", "1"}};
  auto* mechanism = Make();
  mechanism->ShowRewarded("chest");
  TestAd* ad = ads.Last();
  ad->grantReward = true;
  // Both reports arrive before the frame that handles them. One reward may come of it, and the
  // second report must not touch the replacement, hence destroys stays 0 on the newest ad.
  ad->hidden();
  ad->hidden();
  Frames(2);
  EXPECT_EQ(events, std::vector<std::string>{"success"});
  EXPECT_EQ(ad->destroys, 1);
  EXPECT_EQ(ads.made.size(), 2u);
  EXPECT_EQ(ads.Last()->destroys, 0);
}

TEST_F(RewardedMechanismTest, AReportStillOnItsWayWhenTheAdIsDroppedIsIgnored) {
  parameters = {{"QuibRewardedInterval", "1"}};
  auto* mechanism = Make();
  mechanism->ShowRewarded("chest");
  TestAd* ad = ads.Last();
  ad->grantReward = true;
  // The report comes from a foreign thread, and join makes sure it has been raised before the
  // shutdown. No frame has run yet, so it is still undelivered.
  std::thread javaSide([ad] { ad->hidden(); });
  javaSide.join();
  willDeinitialize();  // the core shuts down before the report reaches the main thread
  Frames(2);
  // No success event although grantReward is set: dropping the ad cancels what was waiting.
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(mechanism->cpRewarded);
  EXPECT_EQ(ad->destroys, 1);
}

// One readiness question: the state before it, the answer, and what it cost in ad requests, those
// made while building the mechanism included.
struct ReadyCase {
  const char* name;
  std::map<std::string, std::string> parameters;
  bool mediationShownBefore;
  bool crossPromoAllowed;
  bool ready;
  int requests;  // cross-promotion ads asked for
};
void PrintTo(const ReadyCase& c, std::ostream* os) { *os << c.name; }

class RewardedReadiness : public RewardedMechanismTest, public ::testing::WithParamInterface<ReadyCase> {};

// Asked with mediation not ready and cross-promotion ads available.
TEST_P(RewardedReadiness, CrossPromotionCountsOnlyOnceAllowed) {
  const auto& c = GetParam();
  parameters = c.parameters;
  auto* mechanism = Make();
  if (c.mediationShownBefore) {
    // Plays a mediation video to its end, which is what opens the way for cross-promotion when
    // CpRewardedPossibleFirst is not set.
    ASSERT_EQ(Request(*mechanism), 'M');
  }
  provider->videoAvailable = false;
  EXPECT_EQ(mechanism->IsRewardedReady("p", c.crossPromoAllowed), c.ready);
  // The count shows whether asking fetched an ad: after a mediation video it is 1 when
  // cross-promotion is allowed and 0 when it is not.
  EXPECT_EQ(ads.requests, c.requests);
}

// In the preloaded case the ad was requested during Make, so the mechanism is ready though the
// call does not allow cross-promotion: the flag bars fetching, not an ad already held.
INSTANTIATE_TEST_SUITE_P(
    PossibleFirst, RewardedReadiness,
    ::testing::Values(ReadyCase{"BeforeTheFirstMediationVideo", {}, false, true, false, 0},
                      ReadyCase{"PossibleFirst", {{"CpRewardedPossibleFirst", "TRUE"}}, false, true, true, 1},
                      ReadyCase{"AfterAMediationVideo", {}, true, true, true, 1},
                      ReadyCase{"NotAllowedAndNoneLoaded", {}, true, false, false, 0},
                      ReadyCase{"NotAllowedButPreloaded",
                                {{"CpRewardedPossibleFirst", "TRUE"}, {"QuibRewardedInterval", "2"}}, false, false, true, 1},
                      ReadyCase{"CrossPromotionOff", {{"QuibRewardedInterval", "-1"}}, true, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedMechanismTest, MediationEventsAreForwarded) {
  auto* mechanism = Make();
  int cached = 0;
  int clicks = 0;
  mechanism->VideoCachedSuccessfulEvent += [&] { ++cached; };
  mechanism->VideoClickEvent += [&] { ++clicks; };
  provider->videoCached();
  provider->videoDisplay("a");
  provider->videoSuccess();
  provider->videoFail("b");
  provider->videoCanceled();
  provider->videoClick();
  // No frame runs in between, so mediation events pass straight through, unlike the reports of a
  // cross-promotion ad.
  EXPECT_EQ(events, (std::vector<std::string>{"display a", "success", "fail b", "cancel"}));
  EXPECT_EQ(cached, 1);
  EXPECT_EQ(clicks, 1);
  provider->videoShowed = true;
  EXPECT_TRUE(mechanism->IsRewardedShowed());
}

TEST_F(RewardedMechanismTest, CoreShutDownDestroysThePreloadedAd) {
  parameters = {{"CpRewardedPossibleFirst", "TRUE"}, {"QuibRewardedInterval", "3"}};
  auto* mechanism = Make();
  // No video has been asked for yet, so this ad was loaded ahead during Make.
  TestAd* preloaded = ads.Last();
  ASSERT_NE(preloaded, nullptr);
  willDeinitialize();
  EXPECT_FALSE(mechanism->cpRewarded);
  EXPECT_EQ(preloaded->destroys, 1);
}

struct RealRewardCase {
  const char* name;
  bool grantReward;
  const char* outcome;
};
void PrintTo(const RealRewardCase& c, std::ostream* os) { *os << c.name; }

class RealCrossPromoRewarded : public RewardedMechanismTest, public ::testing::WithParamInterface<RealRewardCase> {};

// The kit's own rewarded web-view ad, closed by the Java side with its result, read through the
// services the core supplies.
TEST_P(RealCrossPromoRewarded, TheRewardIsTheOneTheAdWasClosedWith) {
  Engine::ScopedLogCapture capture;  // showing without a web view only logs
  std::vector<std::shared_ptr<Tamrel::CrossPromo::Rewarded>> made;
  auto services = Services();
  // Keeps its own list of real ads, numbered ad-0, ad-1 and so on, so the test can close them as
  // the Java side would.
  services.getCrossPromoAd = [&made](AdUnit) {
    made.push_back(std::make_shared<Tamrel::CrossPromo::Rewarded>("ad-" + std::to_string(made.size()), "", "",
                                                                  Tamrel::CrossPromo::DisplayedAdInfo{}));
    return std::shared_ptr<Tamrel::CrossPromo::IAd>(made.back());
  };
  // The fixture's version grants nothing to an ad that is not a TestAd, so the core's own one has
  // to take its place.
  services.rewardGranted = AdMechanismServices::FromCore().rewardGranted;
  parameters = {{"QuibRewardedInterval", "1"}};
  // Make is not used, as it brings the fixture's services. No provider is set, and interval 1
  // leads to cross-promotion without one.
  auto* mechanism = RewardedMechanism::Create(nullptr, std::move(services));
  mechanism->Initialize();
  mechanism->VideoSuccessEvent += [this] { events.emplace_back("success"); };
  mechanism->VideoCanceledEvent += [this] { events.emplace_back("cancel"); };

  mechanism->ShowRewarded("chest");
  ASSERT_EQ(made.size(), 1u);
  made[0]->HideWithResult(GetParam().grantReward);
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{GetParam().outcome});
  EXPECT_TRUE(made[0]->IsDestroyed());
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(mechanism->cpRewarded.get(), made[1].get());
}

INSTANTIATE_TEST_SUITE_P(Reward, RealCrossPromoRewarded,
                         ::testing::Values(RealRewardCase{"Granted", true, "success"},
                                           RealRewardCase{"NotGranted", false, "cancel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedMechanismTest, WithoutACrossPromotionServiceTheCoreHasNoAd) {
  const auto services = AdMechanismServices::FromCore();
  for (const auto unit : {AdUnit::Banner, AdUnit::Interstitial, AdUnit::Rewarded}) {
    EXPECT_EQ(services.getCrossPromoAd(unit), nullptr);
  }
  MechanismTest::TestAd foreign(AdUnit::Rewarded);
  // Only the fixture's service reads this flag; the core goes by the ad's class, so the answer
  // stays false.
  foreign.grantReward = true;
  EXPECT_FALSE(services.rewardGranted(foreign));  // only the kit's rewarded ads carry a reward
}

}  // namespace
}  // namespace Vantorq::HyperCasual
