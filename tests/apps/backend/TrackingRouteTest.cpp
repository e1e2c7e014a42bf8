// Click redirects, impression tracking, the probe, the route table's 404 and 405, and the index.
#include <gtest/gtest.h>

#include "TestData.h"

namespace {

using BackendTest::ParsedBody;
using nlohmann::json;

// Follows the tracking URLs that queue answers hand out, and checks the routes around them. Clicks
// and impressions both name their target as app id, dot, unit, and an id that fits no offered unit
// is refused on both routes. What a request leaves behind is read through Inspect, where a click
// lands in "clicks" and an impression URL in "events". The remaining tests cover paths and methods
// that match no route, and how the index page shows recorded text.
class TrackingRouteTest : public BackendTest::TestDataFixture {};

TEST_F(TrackingRouteTest, ClickRedirectsToTheStorePageAndIsRecorded) {
  const auto response = Get("/click/com.example.beta.interstitial?source=host&n=1", {{"User-Agent", "tester/1.0"}});
  EXPECT_EQ(response.statusCode, 302);
  // The store link carries the package name com.example.beta_pkg, which differs from the app id
  // com.example.beta in the URL.
  EXPECT_EQ(response.Header("Location").value_or(""), "https://play.google.com/store/apps/details?id=com.example.beta_pkg");
  const json clicks = Inspect("clicks");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0]["target_id"], "com.example.beta.interstitial");
  // The query is kept as sent, without the question mark, and the route below is the path without
  // it.
  EXPECT_EQ(clicks[0]["query"], "source=host&n=1");
  EXPECT_EQ(clicks[0]["user_agent"], "tester/1.0");
  EXPECT_EQ(clicks[0]["route"], "/click/com.example.beta.interstitial");
}

TEST_F(TrackingRouteTest, UnknownTrackingIdsAreNotFound) {
  // beta offers no video; "nothing" is no ad unit; the last one names no app.
  for (const char* id : {"com.example.beta.video", "com.example.alpha.nothing", "com.example.gamma.banner", "banner"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Get(std::string("/click/") + id).statusCode, 404);
    EXPECT_EQ(Get(std::string("/impression/") + id).statusCode, 404);
  }
}

TEST_F(TrackingRouteTest, ImpressionAnswersOkAndIsRecordedAsAnEvent) {
  const auto response = Get("/impression/com.example.alpha.video?t=5");
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(ParsedBody(response), (json{{"status", "ok"}}));
  const json events = Inspect("events");
  // This fixes the table: the tracking URL counts as an event, although its path says impression.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["route"], "/impression/com.example.alpha.video");
  EXPECT_EQ(events[0]["target_id"], "com.example.alpha.video");
  EXPECT_EQ(events[0]["query"], "t=5");
}

TEST_F(TrackingRouteTest, ProbeAnswersNoContent) {
  const auto response = Get("/probe");
  EXPECT_EQ(response.statusCode, 204);
  EXPECT_TRUE(response.body.empty());
}

TEST_F(TrackingRouteTest, UnknownPathsAndWrongMethods) {
  for (const char* path : {"/nothing", "/api", "/api/queue/extra", "/inspect/other", "/content", "/click/"}) {
    SCOPED_TRACE(path);
    const auto response = Get(path);
    EXPECT_EQ(response.statusCode, 404);
    // An empty id, as in "/click/", gives the same answer as a path nobody serves, not that of an
    // unknown id.
    EXPECT_EQ(ParsedBody(response), (json{{"error", "no such route"}}));
  }
  // From here on the paths exist but the method is wrong, so the status is 405 instead of 404.
  EXPECT_EQ(Get("/api/queue").statusCode, 405);
  EXPECT_EQ(Post("/probe", "{}").statusCode, 405);
  httplib::Client client("127.0.0.1", backend().server().port());
  const auto put = client.Put("/inspect/events", "{}", "application/json");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 405);
  // The header names every method the path does take, as HTTP asks of a 405 answer.
  EXPECT_EQ(put->get_header_value("Allow"), "GET, DELETE");
}

TEST_F(TrackingRouteTest, IndexPageListsRoutesAndEscapesTraffic) {
  // The answer's status does not matter here: the queue records refused bodies too, and the page
  // shows them.
  Post("/api/queue", R"({"app_id": "<script>alert(1)</script>"})");
  const auto page = Get("/");
  ASSERT_EQ(page.statusCode, 200);
  EXPECT_EQ(page.Header("Content-Type").value_or(""), "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("POST /api/queue"), std::string::npos);
  EXPECT_NE(page.body.find("GET /content/..."), std::string::npos);
  // Searches the whole page, so the page must not have a plain script tag of its own either.
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);
  // Needed beside the check above, which would also pass if the page left the traffic out.
  EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

}  // namespace
