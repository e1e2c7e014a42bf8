// Web-view ads end to end: served by the service from the emulator's waterfalls, shown through
// the desktop Java side (headless: the device profile's script), with their events raised on the
// Java-side thread; and the controllers' routing of Java events, as tables.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "CrossPromoTestSupport.h"
#include "android/JavaRuntime.h"
#include "android/crosspromotion/WebViewAdSession.h"
#include "kit/crosspromo/Banner.h"
#include "kit/crosspromo/BannerController.h"
#include "kit/crosspromo/DisplayContent.h"
#include "kit/crosspromo/Interstitial.h"
#include "kit/crosspromo/InterstitialController.h"
#include "kit/crosspromo/Rewarded.h"
#include "kit/crosspromo/RewardedController.h"
#include "kit/core/services/Diagnostics.h"
#include "kit/crosspromo/quib/QuibWaterfallSource.h"

namespace CrossPromoTest {
namespace {

using Tamrel::CrossPromo::AdUnit;
using Tamrel::CrossPromo::CrossPromoService;

// The events an ad raised, in order, and on which threads.
struct EventLog {
  // Guards both lists, since handlers add from other threads while the test polls.
  std::mutex mutex;
  std::vector<std::string> events;
  // Events raised on a thread other than the Java one; they are also in events, so the order there
  // stays complete.
  std::vector<std::string> offJavaThread;
  void Add(const std::string& event) {
    const std::lock_guard lock(mutex);
    events.push_back(event);
    if (!Android::JavaThread::IsCurrent()) offJavaThread.push_back(event);
  }
  // Returns a copy, so the caller can compare or count it after the lock is released.
  std::vector<std::string> Events() {
    const std::lock_guard lock(mutex);
    return events;
  }
};

// The handlers keep a reference to the log and are not removed here, so the log has to outlive the
// last event of the ad. The reward event is not part of IAd; tests of rewarded ads attach it
// themselves.
void Watch(Tamrel::CrossPromo::IAd& ad, EventLog& log) {
  ad.Shown() += [&log] { log.Add("Shown"); };
  ad.Hidden() += [&log] { log.Add("Hidden"); };
  ad.ShowFailed() += [&log] { log.Add("ShowFailed"); };
  ad.Clicked() += [&log] { log.Add("Clicked"); };
}

class WebViewAdTest : public CrossPromoFixture {
 protected:
  // The core started, the waterfalls arrived and an ad of `unit` is ready.
  template <class T>
  std::shared_ptr<T> ReadyAd(AdUnit unit) {
    // Starts the core on each call, so a test calls this once and takes later ads from service.
    // The waits only record a failure and go on, which is why callers check the result for null. T
    // has to be the type that belongs to unit, because the wait goes by unit and the fetch by T.
    service = StartCore();
    if (!service) return nullptr;
    // A cast to a reference throws std::bad_cast if another kind of source is configured, so the
    // test fails here instead of waiting in vain.
    auto& source = dynamic_cast<Tamrel::CrossPromo::Quib::QuibWaterfallSource&>(*service->WaterfallsSource());
    const auto finished = [&source] { return source.IsQueryFinished(); };
    EXPECT_TRUE(RunUntil(finished));
    const auto available = [this, unit] { return service->IsAdAvailable(unit); };
    EXPECT_TRUE(RunUntil(available));
    return service->GetAd<T>();
  }
  template <class F>
  bool Until(F done) {
    return RunUntil(done, 2000);
  }
  // Waits until the impression tracking requests reached the emulator and their tasks ended.
  bool ImpressionsArrived(std::size_t count) {
    // Reaching the count is not enough: 20 more frames run and the number must then match exactly.
    // With a count of 0 the wait ends at once and those frames are what would reveal an unwanted
    // request. The count is the total for the test, not the number since the last call.
    const auto arrived = [this, count] { return Inspect("events").size() >= count; };
    const bool ok = Until(arrived);
    for (int i = 0; i < 20; ++i) Frame();
    return ok && Inspect("events").size() == count;
  }
  // Matches a whole entry, not a part of one.
  bool HasMilestone(const std::string& text) {
    const auto written = Written();
    return std::find(written.begin(), written.end(), text) != written.end();
  }

  // Null until ReadyAd has run; the rewarded test uses this to tell its first round from the
  // second.
  CrossPromoService* service = nullptr;
};

TEST_F(WebViewAdTest, InterstitialShowsClicksAndClosesOnTheJavaThread) {
  // The script is set before the ad is shown: the headless view clicks by itself and closes after
  // the set time, so the test sends no input.
  SetDevice([](Android::DeviceProfile& device) {
    device.crossPromotion.showSeconds = 2.0;
    device.crossPromotion.click = true;
  });
  const auto ad = ReadyAd<Tamrel::CrossPromo::Interstitial>(AdUnit::Interstitial);
  ASSERT_NE(ad, nullptr);
  EventLog log;
  Watch(*ad, log);
  ad->Show();
  // Three events are due, one each for showing, clicking and closing.
  const auto hidden = [&log] { return log.Events().size() >= 3; };
  ASSERT_TRUE(Until(hidden));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"Shown", "Clicked", "Hidden"}));
  // Clicked follows the click targets' asynchronous work, which resumes on the main thread.
  EXPECT_EQ(log.offJavaThread, std::vector<std::string>{"Clicked"});
  EXPECT_TRUE(ad->ImpressionTracked());
  EXPECT_TRUE(ImpressionsArrived(1));
  // Nothing in the test destroys the ad; closing it does.
  EXPECT_TRUE(ad->IsDestroyed());
  EXPECT_TRUE(HasMilestone("Interstitial shown: com.vantorq.tinyfarm"));
  EXPECT_TRUE(HasMilestone("Interstitial clicked: com.vantorq.tinyfarm"));
  EXPECT_TRUE(HasMilestone("Interstitial hidden: com.vantorq.tinyfarm"));
  EXPECT_TRUE(logs->Contains("[CP] Show interstitial with id " + ad->Identifier() + ".\nHost asset " + ad->LocalHostAssetUrl()));
  auto& controller = dynamic_cast<Tamrel::CrossPromo::InterstitialController&>(*service->GetAdUnitController(AdUnit::Interstitial));
  // The controller has let go of the closed ad, so a later event with its id would find none.
  EXPECT_EQ(controller.FindAd(ad->Identifier()), nullptr);
}

TEST_F(WebViewAdTest, AFailedShowRaisesShowFailedWithoutImpression) {
  SetDevice([](Android::DeviceProfile& device) { device.crossPromotion.showSucceeds = false; });
  const auto ad = ReadyAd<Tamrel::CrossPromo::Interstitial>(AdUnit::Interstitial);
  ASSERT_NE(ad, nullptr);
  EventLog log;
  Watch(*ad, log);
  ad->Show();
  // Ends on the first event of whatever kind, so a wrong one shows up in the comparison below and
  // not as a timeout.
  const auto failed = [&log] { return !log.Events().empty(); };
  ASSERT_TRUE(Until(failed));
  EXPECT_EQ(log.Events(), std::vector<std::string>{"ShowFailed"});
  EXPECT_FALSE(ad->ImpressionTracked());
}

TEST_F(WebViewAdTest, RewardedCloseCarriesTheRewardBeforeHidden) {
  // Both rounds run on one started service, so the second also shows that a new ad becomes
  // available after the first was used.
  for (const bool earned : {true, false}) {
    SCOPED_TRACE(earned);
    SetDevice([earned](Android::DeviceProfile& device) {
      device.crossPromotion.showSeconds = 1.0;
      device.crossPromotion.rewardEarned = earned;
    });
    // Only the first round may start the core. The ad returned here is only checked for null; both
    // rounds fetch theirs below.
    if (!service) {
      ASSERT_NE(ReadyAd<Tamrel::CrossPromo::Rewarded>(AdUnit::Rewarded), nullptr);
    }
    const auto ready = [this] { return service->IsAdAvailable(AdUnit::Rewarded); };
    ASSERT_TRUE(Until(ready));
    const auto ad = service->GetAd<Tamrel::CrossPromo::Rewarded>();
    ASSERT_NE(ad, nullptr);
    EventLog log;
    Watch(*ad, log);
    // Written to the same log as the other events, so that its place between Shown and Hidden can
    // be checked.
    ad->HiddenWithResult() += [&log](bool reward) { log.Add(reward ? "Reward(true)" : "Reward(false)"); };
    ad->Show();
    const auto hidden = [&log] { return log.Events().size() >= 3; };
    ASSERT_TRUE(Until(hidden));
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"Shown", earned ? "Reward(true)" : "Reward(false)", "Hidden"}));
    EXPECT_EQ(ad->GrantReward(), earned);
    // The emulator keeps the first round's request, so the second round expects 2 in total.
    EXPECT_TRUE(ImpressionsArrived(earned ? 1 : 2));
  }
}

TEST_F(WebViewAdTest, BannerHidesForAReshowAndUnloadsOnDestroy) {
  const auto ad = ReadyAd<Tamrel::CrossPromo::Banner>(AdUnit::Banner);
  ASSERT_NE(ad, nullptr);
  EventLog log;
  Watch(*ad, log);
  auto& controller = dynamic_cast<Tamrel::CrossPromo::BannerController&>(*service->GetAdUnitController(AdUnit::Banner));

  ad->Show();
  // The log is never cleared, so the waits count from the start: 1 after the first show, 3 after
  // Shown, Hidden, Shown.
  const auto shown = [&log] { return log.Events().size() >= 1; };
  ASSERT_TRUE(Until(shown));
  ad->Hide();
  // The log line tells that the hide has been processed, and only then is the banner shown again.
  const auto logged = [this] { return logs->Contains("[CP] Banner hidden."); };
  ASSERT_TRUE(Until(logged));
  ad->Show();
  const auto shownAgain = [&log] { return log.Events().size() >= 3; };
  ASSERT_TRUE(Until(shownAgain));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"Shown", "Hidden", "Shown"}));
  EXPECT_TRUE(ImpressionsArrived(1));  // once however often it is shown

  ad->Destroy();
  // The controller may drop the ad some frames after Destroy returns, so this is polled.
  const auto unloaded = [&] { return controller.FindAd(ad->Identifier()) == nullptr; };
  ASSERT_TRUE(Until(unloaded));
  EXPECT_THROW(ad->Show(), Tamrel::InvalidOperationException);
  // From here errors are to be reported instead of thrown. Changing the configuration is followed
  // by Initialize, which hands the new section to the exception handling.
  Update(R"({"diagnostics": {"throwExceptions": false}})");
  Tamrel::Exceptions::Initialize(Core::Config()->GetPropertyTree("diagnostics"));
  ad->Show();  // reported, not shown
  // Gives a Show that wrongly went through the time to raise an event; the count must stay at the
  // three from before.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(log.Events().size(), 3u);
  // The setting is reached through a static call and is not tied to this test, so it is set back
  // for those that follow. An ASSERT placed between the two Initialize calls could return early
  // and skip this.
  Tamrel::Exceptions::Initialize(nullptr);
}

// Java events routed by the interstitial controller, as the Java side would send them.
struct EventCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> events;  // (eventId, data)
  std::vector<std::string> raised;
  const char* message;  // expected in the log; empty: none
};

// Derives from WebViewAdTest for ReadyAd and the impression check, and adds the table row as its
// parameter.
class InterstitialEventTest : public WebViewAdTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(InterstitialEventTest, RoutesToTheAd) {
  const auto& c = GetParam();
  const auto ad = ReadyAd<Tamrel::CrossPromo::Interstitial>(AdUnit::Interstitial);
  ASSERT_NE(ad, nullptr);
  EventLog log;
  Watch(*ad, log);
  std::atomic<bool> sent{false};
  // All events go in one job on the Java thread, which keeps them in the order of the table.
  Android::JavaThread::Post([&] {
    for (const auto& [eventId, data] : c.events) Tamrel::CrossPromo::InterstitialController::HandleAdEvent(ad->Identifier(), eventId, data);
    sent = true;
  });
  // For a case that raises nothing the count is met from the start, so sent alone decides; for the
  // others both must hold.
  const auto done = [&] { return sent.load() && log.Events().size() >= c.raised.size(); };
  ASSERT_TRUE(Until(done));
  // One request is expected however often Shown is raised, so ShownTwiceOneImpression still asks
  // for 1.
  const bool impressed = std::find(c.raised.begin(), c.raised.end(), "Shown") != c.raised.end();
  EXPECT_TRUE(ImpressionsArrived(impressed ? 1 : 0));
  // Compared after the extra frames of ImpressionsArrived, so an event that arrives late and is
  // not in the table fails the case.
  EXPECT_EQ(log.Events(), c.raised);
  if (*c.message) {
    EXPECT_TRUE(logs->Contains(c.message)) << c.message;
  }
}

// The data of a shown event counts as true regardless of case and surrounding white space, so "
// TrUe \n" raises Shown. Other text such as "1" means failure and raises ShowFailed. After the
// first hidden event the ad is no longer available, so the second is logged and raises nothing.
INSTANTIATE_TEST_SUITE_P(
    Events, InterstitialEventTest,
    ::testing::Values(EventCase{"ShownTrue", {{"shown", "true"}}, {"Shown"}, ""},
                      EventCase{"ShownAnyCaseWithSpaces", {{"shown", "  TrUe \n"}}, {"Shown"}, ""},
                      EventCase{"ShownFalse", {{"shown", "false"}}, {"ShowFailed"}, ""},
                      EventCase{"ShownOne", {{"shown", "1"}}, {"ShowFailed"}, ""},
                      EventCase{"ShownEmpty", {{"shown", ""}}, {"ShowFailed"}, ""},
                      EventCase{"ShownTwiceOneImpression", {{"shown", "true"}, {"shown", "true"}}, {"Shown", "Shown"}, ""},
                      EventCase{"HiddenTwice", {{"hidden", ""}, {"hidden", ""}}, {"Hidden"},
                                "Received a 'hidden' event for interstitial which is no longer available."},
                      EventCase{"Unknown", {{"resized", "x"}}, {}, "[CP] Unrecognized ad event resized for interstitial with id "}),
    [](const auto& info) { return std::string(info.param.name); });

// The core is not started here, so no controller is set. The static entry points must then log an
// error and return.
TEST_F(WebViewAdTest, EventsWithoutAControllerAreReported) {
  Tamrel::CrossPromo::InterstitialController::HandleAdEvent("id", "shown", "true");
  Tamrel::CrossPromo::RewardedController::HandleAdEvent("id", "shown", "true");
  Tamrel::CrossPromo::BannerController::HandleAdEvent("id", "shown", "true");
  EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "[CP] Interstitial event received, but the controller is not set!"));
  EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "[CP] Rewarded event received, but the controller is not set!"));
  EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "[CP] Banner event received, but the controller is not set!"));
}

TEST_F(WebViewAdTest, WithoutAWaterfallSourceTheServiceStaysUninitialized) {
  // Has to come before StartCore, since the service looks for its source while it starts.
  Update(R"({"CrossPromo": {"waterfallsSource": ""}})");
  auto* started = StartCore();
  // The service object exists even though its initialization failed, so callers must look at
  // IsInitialized and not only at the pointer.
  ASSERT_NE(started, nullptr);
  EXPECT_FALSE(started->IsInitialized());
  EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "Could not initialize Cross-Promotion service. The waterfall source is not set!"));
  EXPECT_EQ(started->GetAd(AdUnit::Interstitial), nullptr);
  EXPECT_FALSE(started->IsAdAvailable(AdUnit::Interstitial, ""));
}

// What the desktop web view shows: the host page's title as the app's name, else the creative's file name.
TEST(WebViewAdSession, NamesThePromotedAppAndFindsTheCreative) {
  EngineTest::TempFolder folder;
  const auto page = folder.path() / "page.html";
  // The stream is a temporary that closes at the end of the statement, so the page is completely
  // written before it is read below.
  std::ofstream(page) << "<html><head><title>\n  Tiny Farm Tycoon </title></head></html>";
  const auto untitled = folder.path() / "untitled.html";
  std::ofstream(untitled) << "<html><body>no title</body></html>";
  using Android::WebViewAdSession;
  // The line break and spaces around the title are removed.
  EXPECT_EQ(WebViewAdSession::PromotedName(page.string(), "/x/promo.mp4"), "Tiny Farm Tycoon");
  // Without a title the last part of the creative's path is used, so "/x/promo.mp4" gives
  // "promo.mp4". A page that does not exist is treated the same way.
  EXPECT_EQ(WebViewAdSession::PromotedName(untitled.string(), "/x/promo.mp4"), "promo.mp4");
  EXPECT_EQ(WebViewAdSession::PromotedName((folder.path() / "missing.html").string(), "/x/banner.png"), "banner.png");
  // Reads back what BuildDisplayContent wrote, so the two must agree on the member's name.
  EXPECT_EQ(WebViewAdSession::CreativePath(Tamrel::CrossPromo::BuildDisplayContent("/data/x/ad.mp4")), "/data/x/ad.mp4");
  // Content that is cut off, of the wrong shape, without the member or with a number in its place
  // gives an empty path and no exception.
  for (const auto* broken : {"", "{", "[]", R"({"$asset_path_0$": 3})", R"({"other": "/a"})"}) EXPECT_EQ(WebViewAdSession::CreativePath(broken), "") << broken;
}

TEST(DisplayContent, HoldsTheCreativePathAsItsOneMember) {
  // Compared as exact text, so a change in spacing or a second member would fail as well.
  EXPECT_EQ(Tamrel::CrossPromo::BuildDisplayContent("/data/x/ad.mp4"), R"({"$asset_path_0$":"/data/x/ad.mp4"})");
  EXPECT_EQ(Tamrel::CrossPromo::BuildDisplayContent(""), R"({"$asset_path_0$":null})");
}

TEST(BannerSize, DefaultsTo320By50) {
  // Called without a started service, so the size cannot depend on a controller being set.
  EXPECT_EQ(Tamrel::CrossPromo::BannerController::GetSupportedBannerSize(), (std::pair<float, float>{320.0f, 50.0f}));
}

}  // namespace
}  // namespace CrossPromoTest

namespace CrossPromoTest {
namespace {

// The device profile's script for the headless web views.
TEST(DeviceProfileScript, ReadsTheCrossPromotionMembers) {
  // The value 1.5 has an exact binary form, so the plain equality check on it below is reliable.
  const auto profile = Android::DeviceProfile::Parse(
      R"({"crossPromotion": {"showSucceeds": false, "showSeconds": 1.5, "click": true, "rewardEarned": false}})");
  EXPECT_FALSE(profile.crossPromotion.showSucceeds);
  EXPECT_EQ(profile.crossPromotion.showSeconds, 1.5);
  EXPECT_TRUE(profile.crossPromotion.click);
  EXPECT_FALSE(profile.crossPromotion.rewardEarned);
  // A negative time, text in place of a boolean, an unknown member and a list in place of the
  // object each reject the whole profile, so a misspelt member name is reported and not ignored.
  for (const auto* bad : {R"({"crossPromotion": {"showSeconds": -1}})", R"({"crossPromotion": {"click": "yes"}})",
                          R"({"crossPromotion": {"closeAfter": 2}})", R"({"crossPromotion": []})"}) {
    EXPECT_THROW(Android::DeviceProfile::Parse(bad), Android::DeviceProfileError) << bad;
  }
}

}  // namespace
}  // namespace CrossPromoTest
