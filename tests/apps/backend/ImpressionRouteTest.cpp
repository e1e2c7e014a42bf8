// POST /send-data/ironsource/v1 and /send-data/v1: impression records, their checks and the
// duplicate count of uploads repeated with a new "request_timestamp".
#include <gtest/gtest.h>

#include "TestData.h"

namespace {

using BackendTest::ParsedBody;
using nlohmann::json;

// Posts impression records to both upload routes and reads back what was stored. `Record()` gives
// a valid flat record in which only "request_timestamp" varies, so two calls with different
// arguments stand for one upload sent twice. The server must keep each such copy and report how
// many there are, while a record that is nested or lacks a key is refused and leaves no row.
json Record(const std::string& requestTimestamp) {
  return json{{"ad_mediation", "IronSource"}, {"app_id", "com.example.host"}, {"appsflyer_id", "af-1"},
              {"server_version", "v1"}, {"event_timestamp", "1700000000"}, {"request_timestamp", requestTimestamp},
              {"revenue", 0.0125}, {"precision", nullptr}, {"test", false}};
}

class ImpressionRouteTest : public BackendTest::TestDataFixture {};

TEST_F(ImpressionRouteTest, RecordsOnEitherRouteWithTheRoute) {
  for (const char* route : {"/send-data/ironsource/v1", "/send-data/v1"}) {
    const auto response = Post(route, Record("1700000001").dump());
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(ParsedBody(response), (json{{"status", "ok"}}));
  }
  const json recorded = Inspect("impressions");
  ASSERT_EQ(recorded.size(), 2u);
  // Rows come back in the order they were posted.
  EXPECT_EQ(recorded[0]["route"], "/send-data/ironsource/v1");
  EXPECT_EQ(recorded[1]["route"], "/send-data/v1");
  EXPECT_EQ(recorded[0]["body"]["revenue"], 0.0125);
}

TEST_F(ImpressionRouteTest, RepeatedUploadsAreKeptAndCounted) {
  ASSERT_EQ(Post("/send-data/ironsource/v1", Record("1700000001").dump()).statusCode, 200);
  ASSERT_EQ(Post("/send-data/ironsource/v1", Record("1700000009").dump()).statusCode, 200);
  json other = Record("1700000009");
  // A different "event_timestamp" makes this a new impression, even though its "request_timestamp"
  // equals that of the second upload.
  other["event_timestamp"] = "1700000005";
  ASSERT_EQ(Post("/send-data/ironsource/v1", other.dump()).statusCode, 200);

  const json recorded = Inspect("impressions");
  ASSERT_EQ(recorded.size(), 3u);
  // The count belongs to the whole group of repeats, so the first row also says 2, although it was
  // alone when it was stored.
  EXPECT_EQ(recorded[0]["count"], 2);
  EXPECT_EQ(recorded[1]["count"], 2);
  EXPECT_EQ(recorded[2]["count"], 1);
  EXPECT_EQ(recorded[1]["body"]["request_timestamp"], "1700000009");
}

TEST_F(ImpressionRouteTest, RefusesRecordsThatAreNotFlatOrLackTheirKeys) {
  // Both helpers return text rather than JSON values, because the table also holds bodies that are
  // no object or do not parse.
  auto with = [](const char* member, const json& value) {
    json record = Record("1");
    record[member] = value;
    return record.dump();
  };
  auto without = [](const char* member) {
    json record = Record("1");
    record.erase(member);
    return record.dump();
  };
  // The second part must appear in the message. Timestamps have to be strings, so the bare number
  // 1700000000 is refused, and an unknown key such as "extra" is refused here for its nested
  // value.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"[]", "object"},
      {"\"text\"", "object"},
      {"nope", "JSON"},
      {without("app_id"), "app_id"},
      {with("app_id", ""), "app_id"},
      {with("app_id", 12), "app_id"},
      {without("event_timestamp"), "event_timestamp"},
      {with("event_timestamp", 1700000000), "event_timestamp"},
      {with("extra", json::object({{"a", 1}})), "extra"},
      {with("extra", json::array({1})), "extra"},
  };
  for (const auto& [body, member] : cases) {
    SCOPED_TRACE(body);
    const auto response = Post("/send-data/ironsource/v1", body);
    EXPECT_EQ(response.statusCode, 400);
    const json answer = ParsedBody(response);
    // Errors on this route use "status" and "message", where /api/event uses "error".
    EXPECT_EQ(answer["status"], "error");
    EXPECT_NE(answer.value("message", "").find(member), std::string::npos) << response.body;
  }
  EXPECT_TRUE(Inspect("impressions").empty());
}

}  // namespace
