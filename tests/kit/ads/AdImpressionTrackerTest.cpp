// The impression tracker: revenue thresholds and their reports, record enrichment, the persisted
// queue and its upload to the real server emulator (and loopback servers for odd answers).
#include "kit/ads/AdImpressionTracker.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BackendFixture.h"
#include "LoopbackServer.h"
#include "TrackerTestSupport.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Time.h"
#include "engine/store/PrefsStore.h"
#include "kit/ads/ImpressionQueue.h"
#include "kit/ads/RevenueFloors.h"

namespace Vantorq::HyperCasual {
namespace {

using Remote = ImpressionTrackerServices::RemoteMap;

// Optimised builds log by the shipped release filter, which drops info lines.
constexpr bool kInfoLogged =
#ifdef NDEBUG
    false;
#else
    true;
#endif

class AdImpressionTrackerTest : public BackendTest::BackendFixture {
 protected:
  // Stored totals, queues and faults have to be in place before this call: the tracker picks up
  // what PlayerPrefs holds while it is created and initialized, and may start uploading a stored
  // queue without any further call.
  AdImpressionTracker* NewTracker(const std::string& baseUrl) {
    auto* tracker = AdImpressionTracker::Create(nullptr, AdsTest::ServicesFor(baseUrl, calls));
    tracker->Initialize();
    return tracker;
  }
  AdImpressionTracker* NewTracker() { return NewTracker(Url("")); }
  bool SetFaults(const nlohmann::json& faults) { return Post("/faults", faults.dump()).statusCode == 200; }
  bool ClearFaults() {
    httplib::Client client("127.0.0.1", backend().server().port());
    const auto result = client.Delete("/faults");
    // A failed connection makes result false, so it is tested before status is read.
    return result && result->status == 200;
  }
  // Leaves out the mediation name, app id and timestamps, which TrackImpression adds.
  static ImpressionRecord Record(const std::string& auction) { return ImpressionRecord{{"auction_id", auction}, {"ad_unit", "rewarded_video"}}; }

  AdsTest::RecordedCalls calls;  // outlives the runtime, whose tracker reports into it
  AdsTest::TrackerRuntime engine;
};

// Inputs come first, then the expected reports: event names in the order they must arrive at each
// of the three services, and the number of purchases.
struct ThresholdCase {
  const char* name;
  double stored;                 // lifetime revenue of earlier runs
  std::optional<double> revenue; // of the new impression
  // No value means that the configuration has not loaded, which differs from a loaded map without
  // the switches: it holds back the social events as well.
  std::optional<Remote> remote;
  bool socialInitialized;
  std::vector<std::string> analytics;
  std::vector<std::string> attribution;
  std::vector<std::string> social;
  std::size_t purchases;
};

class Thresholds : public AdImpressionTrackerTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(Thresholds, ReportsWhatTheNewTotalPasses) {
  const auto& c = GetParam();
  // The total is stored before the tracker is created, since thresholds it already passes count as
  // reported. With 0.25 stored and 0.1 added, the total is 0.35 and just the 0.3 step is new; 0.1
  // and 0.2 stay silent.
  Engine::PlayerPrefs::SetString("ZEL_LIFETIME_REVENUE", RevenueFloors::FormatInvariant(c.stored));
  calls.remote = c.remote;
  calls.socialInitialized = c.socialInitialized;
  auto* tracker = NewTracker();

  Engine::ScopedLogCapture log;
  tracker->TrackImpression(Record("a"), "IronSource", c.revenue);

  EXPECT_EQ(calls.analytics, c.analytics);
  EXPECT_EQ(calls.attribution, c.attribution);
  EXPECT_EQ(calls.social, c.social);
  ASSERT_EQ(calls.purchases.size(), c.purchases);
  // A purchase has a fixed amount of 0.1 USD whichever threshold caused it, so passing 0.3, 0.4
  // and 0.5 at once gives three equal purchases.
  for (const auto& [amount, currency] : calls.purchases) {
    EXPECT_EQ(amount, 0.1);
    EXPECT_EQ(currency, "USD");
  }
  if (kInfoLogged) {
    const auto lines = log->Messages(Engine::LogType::Log);
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "AdImpressionTracker :: SentImpressionToFacebook :: Log :: Purchase 0.1$")),
              c.purchases);
  }
  // A missing or infinite revenue adds nothing. The exact comparison below also requires that the
  // text written by FormatInvariant reads back as the very same double.
  const double total = c.stored + (c.revenue && std::isfinite(*c.revenue) ? *c.revenue : 0.0);
  EXPECT_EQ(tracker->lifetimeRevenue, total);
  EXPECT_EQ(Engine::PlayerPrefs::GetString("ZEL_LIFETIME_REVENUE"), RevenueFloors::FormatInvariant(total));
}

// The switches are read without regard to letter case, so both spellings turn their reports on.
const Remote AllOn{{"AF_TRACKING_IMPRESSION", "true"}, {"FB_TRACKING_IMPRESSION", "TRUE"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, Thresholds,
    ::testing::Values(
        ThresholdCase{"QuarterPlusTenthAllOn", 0.25, 0.1, AllOn, true, {"ad_revenue_over_0_3"}, {"ad_revenue_over_0_3"}, {"ad_revenue_0_30_usd"}, 1},
        ThresholdCase{"AttributionSwitchMixedCase", 0.25, 0.1, Remote{{"AF_TRACKING_IMPRESSION", "TrUe"}, {"FB_TRACKING_IMPRESSION", "false"}}, true,
                      {"ad_revenue_over_0_3"}, {"ad_revenue_over_0_3"}, {"ad_revenue_0_30_usd"}, 0},
        ThresholdCase{"SwitchesAbsent", 0.25, 0.1, Remote{{"OTHER", "TRUE"}}, true, {"ad_revenue_over_0_3"}, {}, {"ad_revenue_0_30_usd"}, 0},
        ThresholdCase{"PurchaseSwitchOnlyLowerCase", 0.25, 0.1, Remote{{"FB_TRACKING_IMPRESSION", "true"}}, true, {"ad_revenue_over_0_3"}, {},
                      {"ad_revenue_0_30_usd"}, 1},
        ThresholdCase{"SocialSdkNotInitialized", 0.25, 0.1, AllOn, false, {"ad_revenue_over_0_3"}, {"ad_revenue_over_0_3"}, {"ad_revenue_0_30_usd"}, 0},
        ThresholdCase{"RemoteConfigNotLoaded", 0.25, 0.1, std::nullopt, true, {"ad_revenue_over_0_3"}, {}, {}, 0},
        ThresholdCase{"ExactlyHalf", 0.25, 0.25, AllOn, true, {"ad_revenue_over_0_3", "ad_revenue_over_0_4"},
                      {"ad_revenue_over_0_3", "ad_revenue_over_0_4"}, {"ad_revenue_0_30_usd", "ad_revenue_0_40_usd", "ad_revenue_0_50_usd"}, 3},
        ThresholdCase{"CrossingOneAndAHalf", 1.2, 0.4, AllOn, true, {}, {}, {"ad_revenue_1_50_usd"}, 0},
        ThresholdCase{"FromNothingToOne", 0, 1.0, AllOn, true,
                      {"ad_revenue_over_0_1", "ad_revenue_over_0_2", "ad_revenue_over_0_3", "ad_revenue_over_0_4", "ad_revenue_over_0_5"},
                      {"ad_revenue_over_0_3", "ad_revenue_over_0_4", "ad_revenue_over_0_5", "ad_revenue_over_0_7"},
                      {"ad_revenue_0_10_usd", "ad_revenue_0_20_usd", "ad_revenue_0_30_usd", "ad_revenue_0_40_usd", "ad_revenue_0_50_usd",
                       "ad_revenue_0_60_usd", "ad_revenue_0_70_usd", "ad_revenue_0_80_usd", "ad_revenue_0_90_usd", "ad_revenue_1_00_usd"},
                      10},
        ThresholdCase{"NoRevenueAfterRestartReportsNothingAgain", 0.35, std::nullopt, AllOn, true, {}, {}, {}, 0},
        ThresholdCase{"NotFiniteRevenueIsIgnored", 0.35, std::numeric_limits<double>::infinity(), AllOn, true, {}, {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdImpressionTrackerTest, SocialThresholdsArePickedUpOnceTheRemoteConfigurationHasLoaded) {
  auto* tracker = NewTracker();
  tracker->TrackImpression(Record("a"), "IronSource", 0.25);
  EXPECT_TRUE(calls.social.empty());
  // The index must stay at 0 although 0.25 already passes 0.1 and 0.2; advancing it without
  // sending would lose those two events.
  EXPECT_EQ(tracker->actualFbFloor, 0);

  calls.remote = Remote{{"FB_TRACKING_IMPRESSION", "TRUE"}};
  // A record without revenue leaves the total at 0.25 but still runs the threshold check, which
  // now finds the configuration loaded and sends both overdue events with their purchases.
  tracker->TrackImpression(Record("b"), "IronSource", std::nullopt);
  EXPECT_EQ(calls.social, (std::vector<std::string>{"ad_revenue_0_10_usd", "ad_revenue_0_20_usd"}));
  EXPECT_EQ(calls.purchases.size(), 2u);
}

TEST_F(AdImpressionTrackerTest, IndexesAreRecomputedFromTheStoredTotalAtStart) {
  Engine::PlayerPrefs::SetString("ZEL_LIFETIME_REVENUE", "0.55");
  auto* tracker = NewTracker();
  // An index counts the thresholds that the total has passed. For 0.55, analytics and social have
  // 0.1 to 0.5 behind them, hence 5; attribution has 0.3, 0.4 and 0.5, hence 3, with 0.7 still
  // ahead.
  EXPECT_EQ(tracker->actualFloor, 5);
  EXPECT_EQ(tracker->actualAppsFlyerFloor, 3);
  EXPECT_EQ(tracker->actualFbFloor, 5);
  EXPECT_EQ(tracker->lifetimeRevenue, 0.55);
}

TEST_F(AdImpressionTrackerTest, UnreadableStoredTotalStartsFromNothing) {
  // None of these may be read as a number, not even in part: "1,5" must not become 1, and a NaN
  // total would stay NaN after any addition and fail every threshold comparison.
  for (const char* stored : {"", "garbage", "1,5", "NaN"}) {
    Engine::PlayerPrefs::SetString("ZEL_LIFETIME_REVENUE", stored);
    auto* tracker = NewTracker();
    EXPECT_EQ(tracker->lifetimeRevenue, 0.0) << stored;
    EXPECT_EQ(tracker->actualFbFloor, 0) << stored;
    Engine::Object::Destroy(tracker->gameObject());
    // Lets the engine finish removing the destroyed tracker before the next round creates another,
    // without moving game time.
    engine.Frame(0.0f);
  }
}

TEST_F(AdImpressionTrackerTest, UploadsTheEnrichedRecordAndEmptiesTheQueue) {
  auto* tracker = NewTracker();
  Engine::ScopedLogCapture log;
  ImpressionRecord record = Record("auction-7");
  // The tracker's own app id has to replace one supplied by the caller.
  record["app_id"] = "overwritten";
  tracker->TrackImpression(record, "IronSource", 0.01);
  tracker->TrackImpression(std::nullopt, "IronSource", 5.0);  // ignored, revenue included

  // An empty list alone is not enough to wait for: the sending flag must drop too, so that no
  // upload is in progress when the assertions run.
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
  EXPECT_EQ(tracker->lifetimeRevenue, 0.01);
  // An emptied queue removes its key instead of storing an empty list.
  EXPECT_FALSE(Engine::PlayerPrefs::HasKey(ImpressionQueue::Key));
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "AdImpressionTracker :: SendingImpressionData :: OK"));

  const auto rows = Inspect("impressions");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["route"], "/send-data/ironsource/v1");
  const auto& body = rows[0]["body"];
  EXPECT_EQ(body["auction_id"], "auction-7");
  EXPECT_EQ(body["ad_unit"], "rewarded_video");
  EXPECT_EQ(body["ad_mediation"], "IronSource");
  EXPECT_EQ(body["app_id"], "com.copter.test");
  EXPECT_EQ(body["appsflyer_id"], "af-device-1");
  EXPECT_EQ(body["server_version"], "v1");
  // Both stamps must be JSON strings made of digits alone; a JSON number would fail the type
  // check.
  for (const char* stamp : {"event_timestamp", "request_timestamp"}) {
    ASSERT_TRUE(body[stamp].is_string()) << stamp;
    const std::string text = body[stamp];
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
  }
}

TEST_F(AdImpressionTrackerTest, MediationNameChoosesThePath) {
  // The name is compared exactly, so "MoPub" selects the plain path, while "mopub" in lower case
  // and a record with no name both go to the ironsource path.
  const struct { std::optional<std::string> mediation; const char* route; } cases[] = {
      {"MoPub", "/send-data/v1"}, {"IronSource", "/send-data/ironsource/v1"}, {"mopub", "/send-data/ironsource/v1"}, {std::nullopt, "/send-data/ironsource/v1"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Clear("impressions"));
    // Queueing the record directly bypasses TrackImpression, which would fill in the mediation
    // name, and so allows a record that has none.
    ImpressionRecord queued{{"app_id", "com.copter.test"}, {"event_timestamp", "1"}};
    if (c.mediation) queued["ad_mediation"] = *c.mediation;
    ImpressionQueue::Store({queued});
    // Creating the tracker is enough to send the stored record.
    auto* tracker = NewTracker();
    ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
    const auto rows = Inspect("impressions");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["route"], c.route) << c.mediation.value_or("(none)");
    Engine::Object::Destroy(tracker->gameObject());
    engine.Frame(0.0f);
  }
}

TEST_F(AdImpressionTrackerTest, MoPubImpressionGoesToThePlainPath) {
  auto* tracker = NewTracker();
  tracker->TrackImpression(Record("m"), "MoPub", 0.0);
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
  const auto rows = Inspect("impressions");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["route"], "/send-data/v1");
  EXPECT_EQ(rows[0]["body"]["ad_mediation"], "MoPub");
}

// Game times at which upload attempts started.
class AttemptTimes {
 public:
  // The callback holds this, which is why the destructor unregisters it and copying is disabled.
  // times_ is declared before token_, so the vector already exists when the callback is
  // registered.
  AttemptTimes()
      : token_(Engine::Milestones::Listen([this](const Engine::Milestone& m) {
          // rfind with position 0 is a prefix test; either text counts as the start of an attempt.
          const bool attempt = m.text.rfind("uploading", 0) == 0 || m.text.rfind("retried", 0) == 0;
          if (m.subsystem == "impression" && attempt) times_.push_back(Engine::Time::timeAsDouble());
        })) {}
  ~AttemptTimes() { Engine::Milestones::Unlisten(token_); }
  AttemptTimes(const AttemptTimes&) = delete;
  AttemptTimes& operator=(const AttemptTimes&) = delete;
  const std::vector<double>& times() const { return times_; }

 private:
  std::vector<double> times_;  // written on the main thread only
  int token_;
};

// The wait after the nth failure in a row is n cubed seconds, so 1, 8 and 27 seconds separate the
// four attempts. Both records stay queued in order throughout.
TEST_F(AdImpressionTrackerTest, OfflineQueueBacksOffCubicallyAndResumesAfterRestart) {
  ASSERT_TRUE(SetFaults(nlohmann::json::array({{{"route", "/send-data/"}, {"status", 503}}})));
  AttemptTimes attempts;
  auto* tracker = NewTracker();
  tracker->TrackImpression(Record("first"), "IronSource", 0.01);
  tracker->TrackImpression(Record("second"), "IronSource", 0.01);

  // Each failed answer is waited for in frames of no game time; the back-off runs in 0.125 s frames.
  constexpr float Frame = 0.125f;
  // failCount reaches the number of attempts once the latest one is answered. During the back-off
  // PumpUntil therefore finds its condition already met, and the frame after it moves game time
  // on. Waiting for answers without game time keeps network delay out of the measured gaps.
  while (attempts.times().size() < 4) {
    const auto answered = [&] { return tracker->failCount >= static_cast<float>(attempts.times().size()); };
    ASSERT_TRUE(engine.PumpUntil(answered));
    if (attempts.times().size() < 4) engine.Frame(Frame);
  }
  const auto& t = attempts.times();
  // A retry starts on a frame, so a gap may run over by up to one frame; the extra 1e-3 absorbs
  // rounding.
  EXPECT_NEAR(t[1] - t[0], 1.0, Frame + 1e-3);
  EXPECT_NEAR(t[2] - t[1], 8.0, Frame + 1e-3);
  EXPECT_NEAR(t[3] - t[2], 27.0, Frame + 1e-3);
  EXPECT_TRUE(Inspect("impressions").empty());

  const auto stored = nlohmann::json::parse(Engine::PlayerPrefs::GetString(ImpressionQueue::Key));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["auction_id"], "first");
  EXPECT_EQ(stored[1]["auction_id"], "second");

  // PlayerPrefs has to survive the restart, as the new tracker restores both records and the total
  // from there.
  engine.Restart();
  ASSERT_TRUE(ClearFaults());
  tracker = NewTracker();
  EXPECT_EQ(tracker->impressionList.size(), 2u);
  EXPECT_EQ(tracker->lifetimeRevenue, 0.02);
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
  EXPECT_EQ(tracker->failCount, 0.0f);
  const auto rows = Inspect("impressions");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["body"]["auction_id"], "first");
  EXPECT_EQ(rows[1]["body"]["auction_id"], "second");
}

TEST_F(AdImpressionTrackerTest, TransientFailureDeliversTheRecordOnceAndResetsTheCount) {
  // With times set to 1, a single request fails and the next one is answered normally.
  ASSERT_TRUE(SetFaults(nlohmann::json::array({{{"route", "/send-data/ironsource/v1"}, {"status", 500}, {"times", 1}}})));
  auto* tracker = NewTracker();
  tracker->TrackImpression(Record("retried"), "IronSource", 0.0);
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->failCount == 1.0f; }));
  // One second is the whole back-off after a first failure, 1 cubed, so this frame makes the retry
  // due.
  engine.Frame(1.0f);
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
  EXPECT_EQ(tracker->failCount, 0.0f);
  const auto rows = Inspect("impressions");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["count"], 1);
}

// Such an answer is final: the record is dropped with an error line rather than retried, so the
// queue empties although the emulator has stored nothing.
TEST_F(AdImpressionTrackerTest, AnOkAnswerWithoutStatusFromTheEmulatorDropsTheRecord) {
  // An injected 200 answers {"error": "injected fault"}: readable JSON, but no "status".
  ASSERT_TRUE(SetFaults(nlohmann::json::array({{{"route", "/send-data/"}, {"status", 200}}})));
  auto* tracker = NewTracker();
  Engine::ScopedLogCapture log;
  tracker->TrackImpression(Record("lost"), "IronSource", 0.0);
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
  EXPECT_TRUE(log->Contains(Engine::LogType::Error, "AdImpressionTracker :: SendingImpressionData :: Can't Deserialize server response :: "));
  EXPECT_FALSE(Engine::PlayerPrefs::HasKey(ImpressionQueue::Key));
  EXPECT_TRUE(Inspect("impressions").empty());
}

TEST_F(AdImpressionTrackerTest, DestroyedWhileARequestIsInFlightKeepsTheRecordForTheNextRun) {
  // The delay of 1.5 seconds leaves time to destroy the tracker while its request is still
  // unanswered.
  ASSERT_TRUE(SetFaults(nlohmann::json::array({{{"route", "/send-data/"}, {"delayMs", 1500}, {"status", 503}}})));
  AttemptTimes attempts;
  auto* tracker = NewTracker();
  tracker->TrackImpression(Record("kept"), "IronSource", 0.0);
  // The upload starts inside TrackImpression, without a frame, so a request is out before the
  // tracker goes away.
  ASSERT_EQ(attempts.times().size(), 1u);
  Engine::Object::Destroy(tracker->gameObject());
  engine.Frame(0.0f);
  engine.Restart();

  ASSERT_TRUE(ClearFaults());
  tracker = NewTracker();
  // A record stays in the stored queue until its answer has been handled, so the next run can send
  // it again.
  ASSERT_EQ(tracker->impressionList.size(), 1u);
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
  const auto rows = Inspect("impressions");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["body"]["auction_id"], "kept");
}

struct AnswerCase {
  const char* name;
  const char* body;
  const char* errorLine;  // the whole error line, or its start when it ends with ":: "
};

class OkAnswers : public AdImpressionTrackerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(OkAnswers, DropTheRecordWithTheirLine) {
  const auto& c = GetParam();
  NetTest::LoopbackServer server;
  // Counted on the server's thread and read on the test's, hence atomic.
  std::atomic<int> hits{0};
  server.server().Post("/send-data/ironsource/v1", [&](const httplib::Request&, httplib::Response& response) {
    ++hits;
    // The status stays at httplib's default of 200, so the body alone decides how the answer is
    // judged.
    response.set_content(c.body, "application/json");
  });
  server.Start();

  auto* tracker = NewTracker("http://127.0.0.1:" + std::to_string(server.port()));
  Engine::ScopedLogCapture log;
  tracker->TrackImpression(Record("x"), "IronSource", 0.0);
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
  // One request and a failCount of 0 show that a bad body with status 200 neither causes a retry
  // nor counts as a failure.
  EXPECT_EQ(hits.load(), 1);
  EXPECT_EQ(tracker->failCount, 0.0f);
  EXPECT_FALSE(Engine::PlayerPrefs::HasKey(ImpressionQueue::Key));
  const auto errors = log->Messages(Engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  const std::string expected = c.errorLine;
  // After a final ":: " the rest of the line is left open and the start alone is compared;
  // otherwise the whole line must match.
  if (expected.ends_with(":: ")) EXPECT_EQ(errors[0].rfind(expected, 0), 0u) << errors[0];
  else EXPECT_EQ(errors[0], expected);
}

// A body without a readable status, including valid JSON such as an array, is reported as
// impossible to deserialize. A status other than ok gives a server error that ends with the
// message from the body.
INSTANTIATE_TEST_SUITE_P(
    Cases, OkAnswers,
    ::testing::Values(
        AnswerCase{"NotJson", "<html>busy</html>", "AdImpressionTracker :: SendingImpressionData :: Can't Deserialize server response :: "},
        AnswerCase{"EmptyBody", "", "AdImpressionTracker :: SendingImpressionData :: Can't Deserialize server response :: "},
        AnswerCase{"NoStatus", R"({"message":"m"})", "AdImpressionTracker :: SendingImpressionData :: Can't Deserialize server response :: "},
        AnswerCase{"NotAnObject", R"(["ok"])", "AdImpressionTracker :: SendingImpressionData :: Can't Deserialize server response :: "},
        AnswerCase{"StatusNotOk", R"({"status":"error","message":"quota exceeded"})", "AdImpressionTracker :: SendingImpressionData :: Server Error :: quota exceeded"},
        AnswerCase{"StatusNotOkWithoutMessage", R"({"status":"fail"})", "AdImpressionTracker :: SendingImpressionData :: Server Error :: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdImpressionTrackerTest, StoredQueueThatIsNoListStartsEmpty) {
  // Text that does not parse logs an error. Valid JSON that is no list gives an empty queue
  // without one, and list members that are not objects are skipped: of 1, "text" and the record,
  // one is kept.
  const struct { const char* stored; bool errorLogged; std::size_t kept; } cases[] = {
      {"[{\"auction_id\":", true, 0},
      {"not json", true, 0},
      {"{\"auction_id\":\"a\"}", false, 0},
      {"42", false, 0},
      {"[1, \"text\", {\"app_id\":\"com.copter.test\",\"event_timestamp\":\"1\"}]", false, 1},
  };
  for (const auto& c : cases) {
    Engine::PlayerPrefs::SetString(ImpressionQueue::Key, c.stored);
    Engine::ScopedLogCapture log;
    const auto queue = ImpressionQueue::Load();
    EXPECT_EQ(queue.size(), c.kept) << c.stored;
    EXPECT_EQ(log->Contains(Engine::LogType::Error, "AdImpressionTracker :: DeserializeImpressions :: Can't Deserialize impression list :: "),
              c.errorLogged)
        << c.stored;
  }
}

TEST_F(AdImpressionTrackerTest, CorruptStoredQueueIsDiscardedAndNewImpressionsStillGoOut) {
  Engine::PlayerPrefs::SetString(ImpressionQueue::Key, "[{\"auction_id\":\"half");
  Engine::ScopedLogCapture log;
  auto* tracker = NewTracker();
  EXPECT_TRUE(tracker->impressionList.empty());
  EXPECT_TRUE(log->Contains(Engine::LogType::Error, "AdImpressionTracker :: DeserializeImpressions :: Can't Deserialize impression list :: "));

  // The broken text must not block the queue: the fresh record alone may reach the emulator.
  tracker->TrackImpression(Record("fresh"), "IronSource", 0.0);
  ASSERT_TRUE(engine.PumpUntil([&] { return tracker->impressionList.empty() && !tracker->impressionSending; }));
  const auto rows = Inspect("impressions");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["body"]["auction_id"], "fresh");
}

}  // namespace
}  // namespace Vantorq::HyperCasual
