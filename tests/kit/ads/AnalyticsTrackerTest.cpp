// The ad analytics tracker: ad events with their parameters, the tablet test over display
// metrics, and the fail report probing the server emulator or a closed loopback port.
#include "kit/ads/AnalyticsTracker.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "BackendFixture.h"
#include "TrackerTestSupport.h"
#include "device/DeviceProfile.h"
#include "engine/log/Debug.h"

namespace Vantorq::HyperCasual {
namespace {

using Tamrel::Firebase::EventParameters;

// Compares name and parameters by value, so a whole vector of events can be checked at once,
// including the order of sending.
struct LoggedEvent {
  std::string name;
  EventParameters parameters;
  bool operator==(const LoggedEvent&) const = default;
};

// once is kept apart from events, because the no_tablet report goes through the send-once
// callback.
struct RecordedAnalytics {
  std::vector<LoggedEvent> events;
  std::vector<std::string> once;
};

// The callbacks hold calls by reference, so the recorder has to outlive the tracker that uses
// them.
AnalyticsTrackerServices ServicesFor(std::string probeUrl, RecordedAnalytics& calls) {
  AnalyticsTrackerServices services;
  services.connectivityProbeUrl = std::move(probeUrl);
  services.logEvent = [&calls](std::string_view name, const EventParameters& parameters) {
    calls.events.push_back({std::string(name), parameters});
  };
  services.logEventOnce = [&calls](std::string_view name) { calls.once.emplace_back(name); };
  return services;
}

// A loopback port that nothing listens on: bound once to find a free one, then closed.
int ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then tells which one.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // The socket was bound but did not listen, so a connection to the port is refused. If an earlier
  // step failed, port is still 0.
  if (fd >= 0) ::close(fd);
  return port;
}

// Saves a copy of the process-wide profile and puts it back on leaving the scope, so that even a
// test cut short by an assertion does not pass its device on to later tests.
class DeviceProfileGuard {
 public:
  DeviceProfileGuard() : saved_(*Android::DeviceProfile::Current()) {}
  ~DeviceProfileGuard() { Android::DeviceProfile::SetCurrent(saved_); }
  DeviceProfileGuard(const DeviceProfileGuard&) = delete;
  DeviceProfileGuard& operator=(const DeviceProfileGuard&) = delete;

 private:
  Android::DeviceProfile saved_;
};

struct DisplayCase {
  const char* name;
  int width;
  int height;
  int dpi;
  bool tablet;
};

class TabletTest : public ::testing::TestWithParam<DisplayCase> {
 protected:
  DeviceProfileGuard guard;
};

// The size is the diagonal in inches, from each side divided by the density: 840 / 200 = 4.2 and
// 1120 / 200 = 5.6, whose squares 17.64 + 31.36 make 49, so exactly 7.0, which counts as a tablet.
// One pixel less on each side gives about 6.99 and does not.
TEST_P(TabletTest, DiagonalOfSevenInchesOrMoreIsATablet) {
  const auto& c = GetParam();
  Android::DeviceProfile device;
  device.display = {c.width, c.height, c.dpi};
  EXPECT_EQ(AnalyticsTracker::IsTablet(device), c.tablet);

  // IsTablet judges the profile it is handed, but TrackNoTablet takes none and goes by the current
  // one, which therefore has to be set first.
  Android::DeviceProfile::SetCurrent(device);
  AdsTest::TrackerRuntime engine;
  RecordedAnalytics calls;
  auto* tracker = AnalyticsTracker::Create(nullptr, ServicesFor("", calls));
  tracker->TrackNoTablet();
  // A tablet produces no report. Other displays send no_tablet, and so do unreadable metrics such
  // as a density of 0, by which no size can be worked out.
  EXPECT_EQ(calls.once, c.tablet ? std::vector<std::string>{} : std::vector<std::string>{"no_tablet"});
  EXPECT_TRUE(calls.events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, TabletTest,
    ::testing::Values(DisplayCase{"Phone1080x1920At420", 1080, 1920, 420, false},   // about 5.2 inches
                      DisplayCase{"Phone720x1280At320", 720, 1280, 320, false},     // about 4.6 inches
                      DisplayCase{"Tablet1200x1920At240", 1200, 1920, 240, true},   // about 9.4 inches
                      DisplayCase{"ExactlySevenInches", 840, 1120, 200, true},      // 4.2 x 5.6: exactly 7.0
                      DisplayCase{"JustBelowSeven", 839, 1119, 200, false},
                      DisplayCase{"Tablet1536x2048At320", 1536, 2048, 320, true},   // 4.8 x 6.4: 8.0 inches
                      DisplayCase{"ZeroDensityIsUnreadable", 1080, 1920, 0, false},
                      DisplayCase{"NegativeSizeIsUnreadable", -1080, 1920, 420, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct EventCase {
  const char* name;
  bool display;  // TrackDisplay, else TrackFill
  AdType type;
  // Empty where the ad type sends nothing, as for banners.
  std::vector<LoggedEvent> expected;
};

class EventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventTest, SendsTheEventsOfTheAdType) {
  const auto& c = GetParam();
  AdsTest::TrackerRuntime engine;
  RecordedAnalytics calls;
  auto* tracker = AnalyticsTracker::Create(nullptr, ServicesFor("", calls));
  if (c.display) {
    tracker->TrackDisplay(c.type, "level_end");
  } else {
    tracker->TrackFill(c.type);
  }
  EXPECT_EQ(calls.events, c.expected);
}

// A rewarded display sends ad first and then ad_video, which carries the location but no type; an
// interstitial sends just ad. Fill events carry the type but no location.
INSTANTIATE_TEST_SUITE_P(
    AdTypes, EventTest,
    ::testing::Values(
        EventCase{"DisplayInterstitial", true, AdType::interstitial,
                  {{"ad", {{"ad_type", std::string("interstitial")}, {"ad_location", std::string("level_end")}}}}},
        EventCase{"DisplayRewarded", true, AdType::rewarded,
                  {{"ad", {{"ad_type", std::string("rewarded")}, {"ad_location", std::string("level_end")}}},
                   {"ad_video", {{"ad_location", std::string("level_end")}}}}},
        EventCase{"DisplayBanner", true, AdType::banner, {}},
        EventCase{"FillInterstitial", false, AdType::interstitial, {{"ad_fill", {{"ad_type", std::string("interstitial")}}}}},
        EventCase{"FillRewarded", false, AdType::rewarded, {{"ad_fill", {{"ad_type", std::string("rewarded")}}}}},
        EventCase{"FillBanner", false, AdType::banner, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no callbacks set, each call has to return without trying to use one, and without a warning
// or error line. The default profile keeps the result independent of the device set before.
TEST(AnalyticsTrackerWithoutService, SkipsEveryEventSilently) {
  AdsTest::TrackerRuntime engine;
  DeviceProfileGuard guard;
  Android::DeviceProfile::SetCurrent({});
  Engine::ScopedLogCapture log;
  auto* tracker = AnalyticsTracker::Create(nullptr, AnalyticsTrackerServices{});
  tracker->TrackDisplay(AdType::rewarded, "shop");
  tracker->TrackFill(AdType::interstitial);
  tracker->TrackNoTablet();
  EXPECT_TRUE(log->Messages(Engine::LogType::Warning).empty());
  EXPECT_TRUE(log->Messages(Engine::LogType::Error).empty());
}

class FailReportTest : public BackendTest::BackendFixture {
 protected:
  RecordedAnalytics calls;  // outlives the runtime, whose tracker reports into it
  AdsTest::TrackerRuntime engine;
};

// TrackAdFail just starts the work: the event follows in a later frame, once the probe address has
// answered.
TEST_F(FailReportTest, OnlineFailureIsReportedAfterAFrame) {
  Engine::ScopedLogCapture log;
  auto* tracker = AnalyticsTracker::Create(nullptr, ServicesFor(Url("/probe"), calls));
  tracker->TrackAdFail(AdType::rewarded, "double_coins");
  EXPECT_TRUE(calls.events.empty());  // nothing before the frame and the probe
  const std::vector<LoggedEvent> expected{
      {"ad_fail", {{"ad_type", std::string("rewarded")}, {"ad_location", std::string("double_coins")}}}};
  EXPECT_TRUE(engine.PumpUntil([&] { return !calls.events.empty(); }));
  EXPECT_EQ(calls.events, expected);
  EXPECT_FALSE(log->Contains(Engine::LogType::Warning, "No internet connection"));
}

struct OfflineCase {
  const char* name;
  std::string path;  // on the emulator; empty: a closed loopback port
};

class OfflineFailReport : public FailReportTest, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(OfflineFailReport, WarnsAndSendsNoEvent) {
  const auto& c = GetParam();
  // An empty path leads to a refused connection, an unknown one to an HTTP 404 from the emulator.
  // Both count as being offline, so an answer alone does not prove a working connection.
  const std::string url = c.path.empty() ? "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/probe" : Url(c.path);
  Engine::ScopedLogCapture log;
  auto* tracker = AnalyticsTracker::Create(nullptr, ServicesFor(url, calls));
  tracker->TrackAdFail(AdType::interstitial, "level_start");
  EXPECT_TRUE(engine.PumpUntil([&] { return log->Contains(Engine::LogType::Warning, "No internet connection"); }));
  // The absence of an event cannot be waited for, so a few more frames run after the warning in
  // which a wrongly sent one could turn up.
  for (int i = 0; i < 5; ++i) engine.Frame(0.0f);
  EXPECT_TRUE(calls.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Probes, OfflineFailReport,
                         ::testing::Values(OfflineCase{"ClosedPort", ""}, OfflineCase{"HttpNotFound", "/no-such-probe"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The probe address is the one that lets a rewarded failure through, so the missing event is due
// to the ad type and not to a failed probe.
TEST_F(FailReportTest, BannerFailureIsNeverProbed) {
  auto* tracker = AnalyticsTracker::Create(nullptr, ServicesFor(Url("/probe"), calls));
  tracker->TrackAdFail(AdType::banner, "bottom");
  for (int i = 0; i < 20; ++i) engine.Frame(0.0f);
  EXPECT_TRUE(calls.events.empty());
}

}  // namespace
}  // namespace Vantorq::HyperCasual
