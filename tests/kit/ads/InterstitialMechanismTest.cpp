// The interstitial mechanism: the choice between mediation and cross-promotion per request
// (interval turns, caps, fallback), the possible-first rule, the parameters' arrival with the
// remote configuration, both sources' events, and the banner moved away for a cross-promotion ad.
#include "kit/ads/mechanisms/InterstitialMechanism.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "MechanismTestSupport.h"
#include "engine/log/Milestones.h"
#include "kit/ads/mechanisms/BannerMechanism.h"

namespace Vantorq::HyperCasual {
namespace {

using MechanismTest::AdUnit;
using MechanismTest::TestAd;

class InterstitialMechanismTest : public MechanismTest::Fixture {
 protected:
  // Tests fill in parameters before this call, so the values are in place when the mechanism
  // starts up. The fail handler captures the fixture and raises fails, which Request compares
  // before and after a request.
  InterstitialMechanism* Make() {
    auto* made = InterstitialMechanism::Create(nullptr, Services());
    made->Initialize();
    made->SetAdsProvider(provider);
    made->InterstitialFailEvent += [this] { ++fails; };
    return made;
  }

  // One request played to its end: 'M' mediation, 'C' cross-promotion, 'F' fail event.
  char Request(InterstitialMechanism& mechanism, const std::string& placement = "level_end") {
    // Both totals are remembered because a test plays many requests on one mechanism. The result
    // comes from the difference this request makes, not from the absolute counts.
    const int failsBefore = fails;
    const int showsBefore = ads.TotalShows();
    // Drops provider calls recorded earlier, so the comparison below sees only what this request
    // caused.
    TakeCalls();
    mechanism.ShowInterstitial(placement);
    // The whole list is compared, so 'M' means the provider got exactly one call, with this
    // placement. Any extra call would let the request fall through to the checks below.
    if (TakeCalls() == std::vector<std::string>{"ShowAdWithLocation " + placement}) {
      provider->endOfAd();
      return 'M';
    }
    if (ads.TotalShows() == showsBefore + 1) {
      // The hidden event is raised by hand in place of the platform. The mechanism handles the
      // close a frame later, so frames have to run before the next request, or the old ad would
      // still be held.
      static_cast<TestAd*>(mechanism.cpInterstitial.get())->hidden();
      Frames(2);
      return 'C';
    }
    // The fail event also arrives a frame late. '?' marks a request with no ad and not exactly one
    // fail event; no expected string contains it, so such a request fails the comparison.
    Frames(2);
    return fails == failsBefore + 1 ? 'F' : '?';
  }

  int fails = 0;
};

// One pacing scenario. The expected string holds one letter per request, in the letters of
// Request, so its length has to equal requests.
struct SequenceCase {
  const char* name;
  std::map<std::string, std::string> parameters;
  bool mediationReady;
  bool crossPromoAvailable;
  int requests;
  std::string expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter to a fixture that is already a test class.
// TestWithParam would bring in a second ::testing::Test base.
class InterstitialSequence : public InterstitialMechanismTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(InterstitialSequence, ChoosesTheSourceOfEachRequest) {
  const auto& c = GetParam();
  parameters = c.parameters;
  provider->interstitialReady = c.mediationReady;
  ads.available[AdUnit::Interstitial] = c.crossPromoAvailable;
  auto* mechanism = Make();

  std::string outcome;
  for (int i = 0; i < c.requests; ++i) outcome += Request(*mechanism);

  EXPECT_EQ(outcome, c.expected);
  // The counter rises for a cross-promotion ad shown on its turn and for one shown as a fallback:
  // IntervalZeroFallsBack has no turns, yet "CC" requires a count of 2. Mediation shows leave it
  // alone.
  EXPECT_EQ(mechanism->cpInterstitialCounter, std::count(c.expected.begin(), c.expected.end(), 'C'));
  // Every shown cross-promotion ad was destroyed after it was hidden, none is left subscribed.
  for (const auto& ad : ads.made) {
    // For an ad that was loaded but not shown both numbers must be 0, so destroying a waiting ad
    // too early fails here as well. Its subscriptions are left unchecked because it may still be
    // in use.
    EXPECT_EQ(ad->destroys, ad->shows);
    if (ad->shows > 0) {
      EXPECT_EQ(ad->Subscribers(), 0u);
    }
  }
}

// With interval 3, requests 3 and 6 are the turns, hence "MMCMMCM". Interval 0 gives no turns but
// still allows the fallback, while a negative interval forbids both. The cap covers turns and
// fallbacks alike: with a cap of 2, the third request goes to mediation if that is ready ("CCMM")
// and fails otherwise ("CCF").
INSTANTIATE_TEST_SUITE_P(
    Pacing, InterstitialSequence,
    ::testing::Values(
        SequenceCase{"IntervalThreeBothReady", {{"QuibInterstitialInterval", "3"}}, true, true, 7, "MMCMMCM"},
        SequenceCase{"IntervalOneEveryRequestIsATurn", {{"QuibInterstitialInterval", "1"}}, true, true, 3, "CCC"},
        SequenceCase{"IntervalZeroFallsBack", {{"QuibInterstitialInterval", "0"}}, false, true, 2, "CC"},
        SequenceCase{"IntervalZeroPrefersMediation", {{"QuibInterstitialInterval", "0"}}, true, true, 3, "MMM"},
        SequenceCase{"NegativeIntervalFails", {{"QuibInterstitialInterval", "-1"}}, false, true, 2, "FF"},
        SequenceCase{"CapStopsTurns",
                     {{"QuibInterstitialInterval", "1"}, {"QuibInterstitialMaxNumber", "2"}}, true, true, 4, "CCMM"},
        SequenceCase{"CapStopsFallback",
                     {{"QuibInterstitialInterval", "0"}, {"QuibInterstitialMaxNumber", "2"}}, false, true, 3, "CCF"},
        SequenceCase{"UnparsableCapMeansNone",
                     {{"QuibInterstitialInterval", "1"}, {"QuibInterstitialMaxNumber", "two"}}, true, true, 3, "CCC"},
        SequenceCase{"TurnWithoutAdGoesToMediation", {{"QuibInterstitialInterval", "2"}}, true, false, 3, "MMM"},
        SequenceCase{"NothingReady", {{"QuibInterstitialInterval", "2"}}, false, false, 2, "FF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterstitialMechanismTest, NegativeIntervalNeverAsksForACrossPromotionAd) {
  // Possible-first would normally let an available ad count as ready at once, so this setting
  // shows that the negative interval outranks it.
  parameters = {{"QuibInterstitialInterval", "-1"}, {"CpInterstitialPossibleFirst", "TRUE"}};
  provider->interstitialReady = false;
  auto* mechanism = Make();
  EXPECT_FALSE(mechanism->IsInterstitialReady("p"));
  EXPECT_EQ(Request(*mechanism), 'F');
  EXPECT_EQ(ads.requests, 0);
}

TEST_F(InterstitialMechanismTest, TheTimelineShowsEachChoiceAndTheCrossPromotionAdsLife) {
  std::vector<std::string> timeline;
  // The listener writes into a local vector, so it has to be removed before the test returns.
  const int listener = Engine::Milestones::Listen([&timeline](const Engine::Milestone& m) {
    if (m.subsystem == "ads") timeline.push_back(m.text);
  });
  parameters = {{"QuibInterstitialInterval", "2"}};
  auto* mechanism = Make();
  Request(*mechanism, "menu");
  // The second request is the turn for interval 2. It is played by hand because Request raises
  // only hidden, and the timeline should also contain the shown entry.
  mechanism->ShowInterstitial("menu");
  ads.Last()->shown();
  ads.Last()->hidden();
  Frame();
  // The third request is not a turn, and now neither mediation nor the fallback has an ad, which
  // gives the closing "no ad" entry.
  provider->interstitialReady = false;
  ads.available[AdUnit::Interstitial] = false;
  Request(*mechanism, "menu");
  Engine::Milestones::Unlisten(listener);

  EXPECT_EQ(timeline, (std::vector<std::string>{"interstitial 'menu': mediation", "cross-promotion interstitial chosen",
                                                "interstitial 'menu': cross-promotion (turn, 1 this run)",
                                                "cross-promotion interstitial shown", "cross-promotion interstitial closed",
                                                "interstitial 'menu': no ad"}));
}

TEST_F(InterstitialMechanismTest, FailEventComesOneFrameLater) {
  provider->interstitialReady = false;
  ads.available[AdUnit::Interstitial] = false;
  auto* mechanism = Make();
  mechanism->ShowInterstitial("p");
  // The caller gets back from ShowInterstitial before it hears of the failure, so a handler does
  // not run inside the call that caused it.
  EXPECT_EQ(fails, 0);
  Frame();
  EXPECT_EQ(fails, 1);
}

struct ReadyCase {
  const char* name;
  std::map<std::string, std::string> parameters;
  std::string history;  // earlier requests: 'r' with mediation ready, 'n' without
  bool ready;
};
void PrintTo(const ReadyCase& c, std::ostream* os) { *os << c.name; }

class InterstitialReadiness : public InterstitialMechanismTest, public ::testing::WithParamInterface<ReadyCase> {};

// Asked with mediation not ready and a cross-promotion ad available.
TEST_P(InterstitialReadiness, CrossPromotionCountsOnlyOnceAllowed) {
  const auto& c = GetParam();
  parameters = c.parameters;
  auto* mechanism = Make();
  for (const char request : c.history) {
    // The history is played through real requests. With interval 2, "rr" gives mediation and then
    // a cross-promotion turn, after which a cross-promotion ad counts as ready.
    provider->interstitialReady = request == 'r';
    Request(*mechanism);
  }
  provider->interstitialReady = false;
  EXPECT_EQ(mechanism->IsInterstitialReady("p"), c.ready);
  // Readiness and loading go together: a positive answer must leave an ad loaded, and a negative
  // one must not have fetched any.
  EXPECT_EQ(static_cast<bool>(mechanism->cpInterstitial), c.ready);
}

// AfterAFallbackOnly shows that a fallback does not open the gate: "n" at interval 0 shows a
// cross-promotion ad, yet the next question is still answered with false. Only the exact text
// "TRUE" switches possible-first on.
INSTANTIATE_TEST_SUITE_P(
    PossibleFirst, InterstitialReadiness,
    ::testing::Values(ReadyCase{"NothingShownYet", {{"QuibInterstitialInterval", "2"}}, "", false},
                      ReadyCase{"PossibleFirst",
                                {{"QuibInterstitialInterval", "2"}, {"CpInterstitialPossibleFirst", "TRUE"}}, "", true},
                      ReadyCase{"PossibleFirstIsCaseSensitive",
                                {{"QuibInterstitialInterval", "2"}, {"CpInterstitialPossibleFirst", "true"}}, "", false},
                      ReadyCase{"AfterACrossPromotionTurn", {{"QuibInterstitialInterval", "2"}}, "rr", true},
                      ReadyCase{"AfterMediationOnly", {{"QuibInterstitialInterval", "3"}}, "rr", false},
                      ReadyCase{"AfterAFallbackOnly", {{"QuibInterstitialInterval", "0"}}, "n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterstitialMechanismTest, ParametersArriveWithTheRemoteConfiguration) {
  remoteLoaded = false;
  parameters = {{"QuibInterstitialInterval", "3"}, {"QuibInterstitialMaxNumber", "4"}, {"CpInterstitialPossibleFirst", "TRUE"}};
  auto* mechanism = Make();
  EXPECT_EQ(mechanism->cpInterstitialInterval, 0);
  // A cap of -1 sets no limit. It is what stays in force in the pacing cases that pass no cap,
  // such as interval 1 with "CCC".
  EXPECT_EQ(mechanism->cpInterstitialMaxNumber, -1);
  EXPECT_FALSE(mechanism->firstNonCPFired);

  remoteSucceeded({});
  EXPECT_EQ(mechanism->cpInterstitialInterval, 3);
  EXPECT_EQ(mechanism->cpInterstitialMaxNumber, 4);
  EXPECT_TRUE(mechanism->firstNonCPFired);
  // A positive interval with cross-promotion allowed first loads an ad at once.
  EXPECT_EQ(ads.requests, 1);
  EXPECT_TRUE(mechanism->cpInterstitial);

  parameters["QuibInterstitialInterval"] = "abc";
  parameters.erase("QuibInterstitialMaxNumber");
  remoteSucceeded({});
  // Text that is not a number resets the interval to 0, which ends the turns, unlike the missing
  // cap parameter below.
  EXPECT_EQ(mechanism->cpInterstitialInterval, 0);
  EXPECT_EQ(mechanism->cpInterstitialMaxNumber, 4);  // an empty parameter keeps the value
}

TEST_F(InterstitialMechanismTest, CoreShutDownDestroysTheLoadedAd) {
  parameters = {{"CpInterstitialPossibleFirst", "TRUE"}};
  provider->interstitialReady = false;
  auto* mechanism = Make();
  // The interval is still 0 here, so it is this question that loads the ad which the shutdown then
  // has to destroy.
  ASSERT_TRUE(mechanism->IsInterstitialReady("p"));
  TestAd* ad = ads.Last();
  willDeinitialize();
  EXPECT_FALSE(mechanism->cpInterstitial);
  EXPECT_EQ(ad->destroys, 1);
  EXPECT_EQ(ad->Subscribers(), 0u);
}

TEST_F(InterstitialMechanismTest, OnlyTheFirstProviderIsKept) {
  auto* mechanism = Make();
  auto* second = Engine::GameObject::Create("Other")->AddComponent<MechanismTest::RecordingProvider>();
  mechanism->SetAdsProvider(second);
  mechanism->StartCachingInterstitial();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"StartCachingInterstitial"});
  EXPECT_TRUE(second->calls.empty());
  // Being ignored also means that no handler was attached to the second provider, so its events
  // cannot reach the game through this mechanism.
  EXPECT_EQ(second->endOfAd.Count(), 0u);
}

TEST_F(InterstitialMechanismTest, BothSourcesReportThroughOneSetOfEvents) {
  parameters = {{"QuibInterstitialInterval", "1"}};
  auto* mechanism = Make();
  std::vector<std::string> events;
  mechanism->InterstitialDisplayEvent += [&](std::string placement) { events.push_back("display " + placement); };
  mechanism->InterstitialClickEvent += [&] { events.emplace_back("click"); };
  mechanism->InterstitialCloseEvent += [&] { events.emplace_back("close"); };
  mechanism->InterstitialFailEvent += [&] { events.emplace_back("fail"); };

  // Provider events are passed on within the same call, so no frame runs before the check. The
  // cross-promotion close and fail further down need one.
  provider->interstitialDisplay("menu");
  provider->interstitialClicked();
  provider->endOfAd();
  provider->adFail();
  EXPECT_EQ(events, (std::vector<std::string>{"display menu", "click", "close", "fail"}));
  events.clear();

  mechanism->ShowInterstitial("shop");
  TestAd* ad = ads.Last();
  ad->shown();
  ad->clicked();
  ad->hidden();
  EXPECT_EQ(events, (std::vector<std::string>{"display shop", "click"}));  // the close waits a frame
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"display shop", "click", "close"}));
  EXPECT_EQ(ad->destroys, 1);
  events.clear();

  mechanism->ShowInterstitial("shop");
  TestAd* failing = ads.Last();
  // A shown ad is not used again: the next request must come with a new object, or the events of
  // the first ad would mix with those of the second.
  ASSERT_NE(failing, ad);
  failing->showFailed();
  EXPECT_TRUE(events.empty());
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"fail"});
  EXPECT_EQ(failing->destroys, 1);
}

TEST_F(InterstitialMechanismTest, CrossPromotionEventsFromAnotherThreadArriveOnTheMainThread) {
  parameters = {{"QuibInterstitialInterval", "1"}};
  auto* mechanism = Make();
  std::vector<std::thread::id> displayedOn;
  mechanism->InterstitialDisplayEvent += [&](std::string) { displayedOn.push_back(std::this_thread::get_id()); };
  mechanism->ShowInterstitial("p");
  TestAd* ad = ads.Last();
  std::thread javaSide([ad] { ad->shown(); });
  // Joining first makes the empty check below meaningful: the event has certainly been raised by
  // then, so it must be waiting for the next frame.
  javaSide.join();
  EXPECT_TRUE(displayedOn.empty());
  Frame();
  EXPECT_EQ(displayedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(InterstitialMechanismTest, BannerLeavesForACrossPromotionAdAndComesBack) {
  parameters = {{"QuibInterstitialInterval", "1"}};
  auto* banner = BannerMechanism::Create(nullptr, Services());
  banner->SetAdsProvider(provider);
  banner->ShowBanner();
  ASSERT_TRUE(BannerMechanism::BannerOnScreen());
  auto* mechanism = Make();

  mechanism->ShowInterstitial("p");
  // Clears the calls made while the banner and the mechanism were set up, leaving only what the
  // shown event triggers.
  TakeCalls();
  ads.Last()->shown();
  EXPECT_FALSE(BannerMechanism::BannerOnScreen());
  // The flag remembers that a banner was on screen when the ad opened. The close uses it to bring
  // the banner back and then clears it.
  EXPECT_TRUE(mechanism->showBannerAgain);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"HideBanner"});

  ads.Last()->hidden();
  Frame();
  EXPECT_TRUE(BannerMechanism::BannerOnScreen());
  EXPECT_FALSE(mechanism->showBannerAgain);
  // On closing, the provider is told to hide once more before it is told to show, so both calls
  // are expected in this order.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"HideBanner", "ShowBanner"}));
}

}  // namespace
}  // namespace Vantorq::HyperCasual
