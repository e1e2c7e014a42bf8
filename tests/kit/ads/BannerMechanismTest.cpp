// The banner mechanism: alternation of mediation and cross-promotion banners by count, the
// real-time refresh timer and its parameter, the pause around full-screen ads, the request
// queued until the provider exists, and the reuse of a cross-promotion banner.
#include "kit/ads/mechanisms/BannerMechanism.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "MechanismTestSupport.h"
#include "engine/log/Debug.h"

namespace Vantorq::HyperCasual {
namespace {

using MechanismTest::AdUnit;
using MechanismTest::TestAd;

// Drives a BannerMechanism with a hand-advanced clock and reads the result from two recorders: the
// calls made on the mediation provider, and the test ads that count shows, hides and destroys. A
// test sets the parameters first, because the mechanism reads them when a banner is shown, then
// makes the mechanism, shows a banner and advances time. TakeCalls empties the provider's record,
// so a test calls it before a step to see only what that step causes.
class BannerMechanismTest : public MechanismTest::Fixture {
 protected:
  // Without a provider the mechanism can only queue a request, which the initialization test
  // relies on before it sets the provider itself.
  BannerMechanism* Make(bool withProvider = true) {
    auto* made = BannerMechanism::Create(nullptr, Services());
    if (withProvider) made->SetAdsProvider(provider);
    return made;
  }

  // What the last step put on screen: 'M' mediation, 'C' cross-promotion, '-' nothing new.
  char Shown(int& showsBefore) {
    const auto calls = TakeCalls();
    const int shows = ads.TotalShows();
    const bool mediation = std::find(calls.begin(), calls.end(), "ShowBanner") != calls.end();
    // A '?' means both kinds were shown in one step, which no expected sequence contains, so such
    // a mix fails the comparison. The caller's count is then moved forward, so the next step is
    // judged on its own.
    const char result = shows > showsBefore ? (mediation ? '?' : 'C') : (mediation ? 'M' : '-');
    showsBefore = shows;
    return result;
  }
};

TEST_F(BannerMechanismTest, IntervalThreeMakesEveryThirdBannerACrossPromotionOneFromTheFirst) {
  parameters = {{"QuibBannerInterval", "3"}};
  auto* banner = Make();
  int shows = 0;
  std::string sequence;
  banner->ShowBanner();
  sequence += Shown(shows);
  for (int refresh = 0; refresh < 6; ++refresh) {
    // Half a second past the period makes exactly one refresh fall into each step.
    After(BannerMechanism::DefaultRefreshSeconds + 0.5);
    sequence += Shown(shows);
  }
  // The cross-promotion turn comes when the count before the show divides by three: counts 0, 3
  // and 6 give C, the others M. One show and six refreshes leave the count at 7.
  EXPECT_EQ(sequence, "CMMCMMC");
  EXPECT_EQ(banner->count, 7);
  EXPECT_TRUE(banner->bannerShouldBeShowed);
}

TEST_F(BannerMechanismTest, IntervalZeroLeavesTheRefreshToTheMediation) {
  auto* banner = Make();
  banner->ShowBanner();
  TakeCalls();
  // Three default periods pass without a call or a new count, so with no interval set the
  // mechanism's own timer does not rotate anything.
  After(60.0);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(banner->count, 1);
  EXPECT_TRUE(banner->bannerOnScreen);
}

struct RefreshCase {
  const char* name;
  std::optional<std::string> first;   // the parameter at the first show (none: unset)
  std::optional<std::string> second;  // at a second show after a user hide, when given
  // Seconds expected after the last show. When a second value is given, that value or its fallback
  // decides.
  float period;
  bool warns;
};
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

class BannerRefresh : public BannerMechanismTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(BannerRefresh, RotatesAfterThePeriodOfRealTime) {
  const auto& c = GetParam();
  Engine::ScopedLogCapture capture;
  // Interval 1 makes each banner a cross-promotion one, so every rotation can be counted through
  // TotalShows.
  parameters = {{"QuibBannerInterval", "1"}};
  if (c.first) parameters["BannerRefreshTime"] = *c.first;
  auto* banner = Make();
  banner->ShowBanner();
  if (c.second) {
    // The hide is needed for the second show to start afresh and read the changed parameter.
    banner->HideBanner(true);
    parameters["BannerRefreshTime"] = *c.second;
    banner->ShowBanner();
  }
  // A show loads the timer with the whole period, also when an earlier show had already started
  // it.
  EXPECT_FLOAT_EQ(banner->refreshTimer, c.period);
  EXPECT_EQ(capture->Contains(Engine::LogType::Warning, "quib banner time refresh parse error: "), c.warns);

  const int shows = ads.TotalShows();
  // The two steps bracket the period: for 7.5 the checks fall at 7.25 s, with no new show, and at
  // 7.75 s, with exactly one.
  After(c.period - 0.25);
  EXPECT_EQ(ads.TotalShows(), shows);
  After(0.5);
  EXPECT_EQ(ads.TotalShows(), shows + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, BannerRefresh,
    ::testing::Values(RefreshCase{"Unset", std::nullopt, std::nullopt, 20.0f, false},
                      RefreshCase{"ZeroMeansDefault", "0", std::nullopt, 20.0f, false},
                      RefreshCase{"NegativeMeansDefault", "-5", std::nullopt, 20.0f, false},
                      RefreshCase{"Decimal", "7.5", std::nullopt, 7.5f, false},
                      RefreshCase{"SurroundingSpace", " 12 ", std::nullopt, 12.0f, false},
                      RefreshCase{"UnparsableAtFirstGivesDefault", "abc", std::nullopt, 20.0f, true},
                      RefreshCase{"UnparsableKeepsThePrevious", "7", "abc", 7.0f, true},
                      RefreshCase{"EmptyAfterAValueGivesDefault", "7", "", 20.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BannerMechanismTest, UnparsableIntervalWarnsAndMeansMediationOnly) {
  Engine::ScopedLogCapture capture;
  parameters = {{"QuibBannerInterval", "every"}};
  auto* banner = Make();
  banner->ShowBanner();
  EXPECT_EQ(banner->interval, 0);
  EXPECT_TRUE(capture->Contains(Engine::LogType::Warning, "quib banner interval parse error: "));
  // The ordinary mediation path hides first and then shows; the queued path further down sends
  // ShowBanner alone.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"HideBanner", "ShowBanner"}));
}

// (index of the facade event that ends the ad, the game hides the banner before that end)
class BannerAroundFullscreenAd : public BannerMechanismTest,
                                 public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(BannerAroundFullscreenAd, ComesBackAfterTheAdOnlyWhenStillWanted) {
  const auto [endEvent, hiddenByGame] = GetParam();
  auto* banner = Make();
  banner->ShowBanner();
  TakeCalls();

  banner->FullscreenAdShowed();
  EXPECT_FALSE(banner->bannerOnScreen);
  // The wish for a banner outlives the pause, and this flag is what lets the end of the ad bring
  // it back.
  EXPECT_TRUE(banner->bannerShouldBeShowed);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"HideBanner"});
  banner->ShowBanner();  // blocked while the ad is on screen
  EXPECT_TRUE(TakeCalls().empty());
  if (hiddenByGame) banner->HideBanner(true);

  // The order fixes the meaning of endEvent; the parameter range 0 to 4 must match the length of
  // this array.
  Engine::Event<>* ends[] = {&interstitialClose, &interstitialFail, &videoCancel, &videoFail, &videoSuccess};
  // Drops whatever the game's hide sent, so the comparison below holds only the calls made by the
  // end event.
  TakeCalls();
  (*ends[endEvent])();
  EXPECT_FALSE(banner->interstitialOnScreen);
  EXPECT_EQ(banner->bannerOnScreen, !hiddenByGame);
  const std::vector<std::string> expected = hiddenByGame ? std::vector<std::string>{}
                                                         : std::vector<std::string>{"HideBanner", "ShowBanner"};
  EXPECT_EQ(TakeCalls(), expected);
}

INSTANTIATE_TEST_SUITE_P(EndEvents, BannerAroundFullscreenAd,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Bool()));

TEST_F(BannerMechanismTest, NothingBeforeAdsInitializeThenOneQueuedRequestUntilTheProviderExists) {
  adsInitialized = false;
  auto* banner = Make(false);
  banner->ShowBanner();
  // A request made before ads are initialized is dropped rather than queued, so the game has to
  // ask again.
  EXPECT_FALSE(banner->bannerShouldBeShowed);
  EXPECT_FALSE(banner->bannerQueued);

  adsInitialized = true;
  banner->ShowBanner();
  // The second request merges into the first: a single ShowBanner arrives later.
  banner->ShowBanner();
  EXPECT_TRUE(banner->bannerQueued);
  EXPECT_FALSE(banner->bannerOnScreen);
  After(3.0);
  EXPECT_TRUE(TakeCalls().empty());

  banner->SetAdsProvider(provider);
  After(0.5);
  After(0.6);
  // The extra five seconds would expose a queued request that is sent again.
  After(5.0);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ShowBanner"});
  EXPECT_FALSE(banner->bannerQueued);
  EXPECT_EQ(banner->count, 0);  // the queued path neither counts nor marks the slot
}

TEST_F(BannerMechanismTest, CrossPromotionBannerIsReusedUntilItWasOnScreenLongerThanAPeriod) {
  parameters = {{"QuibBannerInterval", "1"}};
  auto* banner = Make();
  banner->ShowBanner();
  TestAd* first = ads.Last();
  ASSERT_NE(first, nullptr);

  After(12.0);
  banner->HideBanner(true);
  EXPECT_EQ(first->hides, 1);
  EXPECT_EQ(first->destroys, 0);
  // Time on screen is summed over shows of the same ad and survives a hide.
  EXPECT_NEAR(banner->quibBannerTime, 12.0f, 0.1f);

  banner->ShowBanner();
  EXPECT_EQ(first->shows, 2);
  EXPECT_EQ(ads.requests, 1);

  // The second show restarted the refresh timer, so 9 s cause no rotation, but the ad's total is
  // now 12 + 9 = 21 s, over the 20 s period. This hide therefore destroys it, drops its
  // subscriptions and resets the total.
  After(9.0);
  banner->HideBanner(true);
  EXPECT_EQ(first->destroys, 1);
  EXPECT_EQ(first->Subscribers(), 0u);
  EXPECT_FLOAT_EQ(banner->quibBannerTime, 0.0f);

  banner->ShowBanner();
  EXPECT_EQ(ads.requests, 2);
  EXPECT_NE(ads.Last(), first);
  EXPECT_EQ(ads.Last()->shows, 1);
}

TEST_F(BannerMechanismTest, CrossPromotionBannerKeepsTheMediationBannerAwayAndReportsItsDisplay) {
  parameters = {{"QuibBannerInterval", "2"}};
  auto* banner = Make();
  int shownEvents = 0;
  banner->BannerShowedEvent() += [&] { ++shownEvents; };
  banner->ShowBanner();
  TestAd* ad = ads.Last();
  ASSERT_NE(ad, nullptr);
  TakeCalls();

  provider->bannerShow();  // a late mediation banner
  // While a cross-promotion banner holds the slot, a mediation banner that reports itself shown is
  // hidden at once.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"HideBanner"});
  std::thread javaSide([ad] { ad->shown(); });
  javaSide.join();
  // The ad's callback may come from another thread; the event is held until the next frame, so
  // listeners run on the main thread.
  EXPECT_EQ(shownEvents, 0);
  Frame();
  EXPECT_EQ(shownEvents, 1);

  After(BannerMechanism::DefaultRefreshSeconds + 0.5);  // the mediation banner's turn
  TakeCalls();
  ad->shown();
  provider->bannerShow();
  EXPECT_EQ(shownEvents, 1);
  // Once the slot has passed to the mediation, its banner may appear without being hidden.
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(BannerMechanismTest, MissingCrossPromotionBannerLeavesTheSlotEmptyForAPeriod) {
  parameters = {{"QuibBannerInterval", "1"}};
  ads.available[AdUnit::Banner] = false;
  auto* banner = Make();
  banner->ShowBanner();
  EXPECT_TRUE(banner->bannerOnScreen);
  EXPECT_TRUE(banner->quibOnScreen);
  EXPECT_EQ(banner->count, 1);
  // There is no ShowBanner here: the mediation does not fill in for the missing ad, yet the turn
  // is counted and the slot is marked as taken.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"HideBanner", "HideBanner"}));
}

TEST_F(BannerMechanismTest, ANewProviderReplacesTheOldOnesBannerEvents) {
  parameters = {{"QuibBannerInterval", "1"}};
  auto* banner = Make();
  auto* second = Engine::GameObject::Create("Other")->AddComponent<MechanismTest::RecordingProvider>();
  banner->SetAdsProvider(second);
  banner->ShowBanner();
  TakeCalls();
  second->calls.clear();
  provider->bannerShow();
  second->bannerShow();
  EXPECT_TRUE(TakeCalls().empty());
  // Both providers fired, but only one hide was sent. A subscription left on the old provider
  // would have added a second, because hides go to the current provider.
  EXPECT_EQ(second->calls, std::vector<std::string>{"HideBanner"});
  EXPECT_EQ(BannerMechanism::Instance(), banner);
}

}  // namespace
}  // namespace Vantorq::HyperCasual
