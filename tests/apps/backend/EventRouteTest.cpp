// POST /api/event: display events are checked member by member and recorded when valid.
#include <gtest/gtest.h>

#include "TestData.h"

namespace {

using BackendTest::ParsedBody;
using nlohmann::json;

// Posts display events to /api/event and reads the recording back through `Inspect`. `Event()`
// builds a valid event, and each test changes a fresh copy of it, so a refusal can be traced to
// one member. Valid events must be stored with their route and time, and refused ones must leave
// no row.
json Event() {
  return json{{"tracking_idfa", "00000000-0000-0000-0000-000000000000"}, {"tracking_idfv", nullptr},
              {"app_id", "com.example.host"}, {"event_type", "display"}, {"placement_name", "default"},
              {"promoted_app_name", "Alpha"}, {"promoted_app_id", "com.example.alpha"}, {"promoted_app_type", "game"},
              {"url", "http://127.0.0.1/click/com.example.alpha.video"}, {"asset", nullptr}};
}

class EventRouteTest : public BackendTest::TestDataFixture {};

TEST_F(EventRouteTest, RecordsValidEventsForEveryPlacement) {
  for (const char* placement : {"default", "banner", "interstitial", "rewarded"}) {
    json event = Event();
    event["placement_name"] = placement;
    const auto response = Post("/api/event", event.dump());
    EXPECT_EQ(response.statusCode, 200);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(ParsedBody(response), (json{{"status", "ok"}}));
  }
  const json recorded = Inspect("events");
  // Must stop the test on a mismatch, because indexing a const array past its end is undefined.
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[3]["body"]["placement_name"], "rewarded");
  EXPECT_EQ(recorded[3]["route"], "/api/event");
  EXPECT_GT(recorded[3]["received_at"].get<std::int64_t>(), 1600000000);
}

TEST_F(EventRouteTest, RefusesBadEventsWithoutRecordingThem) {
  // Each value is wrong for its member alone: "tracking_idfv" and "asset" may be null, as in
  // `Event()`, but not numbers, while "tracking_idfa" may not be null.
  const std::vector<std::pair<std::string, json>> changes{
      {"tracking_idfa", nullptr}, {"tracking_idfv", 3},       {"app_id", ""},
      {"event_type", "click"},    {"placement_name", "video"}, {"placement_name", nullptr},
      {"promoted_app_name", 1},   {"promoted_app_id", json::object()}, {"promoted_app_type", true},
      {"url", json::array()},     {"asset", 2.5},
  };
  for (const auto& [member, value] : changes) {
    json event = Event();
    event[member] = value;
    SCOPED_TRACE(event.dump());
    const auto response = Post("/api/event", event.dump());
    EXPECT_EQ(response.statusCode, 400);
    // An answer without "error" reads as an empty string and so fails the check.
    EXPECT_NE(ParsedBody(response).value("error", "").find(member), std::string::npos) << response.body;
  }
  json missing = Event();
  // "asset" may be null but not absent.
  missing.erase("asset");
  EXPECT_EQ(Post("/api/event", missing.dump()).statusCode, 400);
  EXPECT_EQ(Post("/api/event", "{").statusCode, 400);
  EXPECT_TRUE(Inspect("events").empty());
}

}  // namespace
