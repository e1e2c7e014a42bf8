// POST /api/queue: queues per requested ad unit from the catalog, validation of the payload.
#include <gtest/gtest.h>

#include "TestData.h"

namespace {

using BackendTest::ParsedBody;
using nlohmann::json;

// Posts queue requests to a backend serving the small test catalog and checks the answer unit by
// unit. Payload builds a request that the server accepts for a known app; the rejection test
// breaks that same request one member at a time, so each failure has a single cause. The order of
// entries matters throughout, because the tests pick catalog apps by index. Refused requests are
// read back through Inspect to show that validation comes without loss of the recording.
json Payload(const std::string& appId, const json& units) {
  return json{{"idfa", "00000000-0000-0000-0000-000000000000"}, {"idfv", nullptr}, {"app_id", appId},
              {"device_region", "US"}, {"device_language", "en"}, {"ad_units", units}};
}

class QueueRouteTest : public BackendTest::TestDataFixture {};

TEST_F(QueueRouteTest, AnswersOnlyTheRequestedUnitsWithAbsoluteUrls) {
  const auto response = Post("/api/queue", Payload("com.example.host", {"banner", "rewarded"}).dump());
  // Stops here on any other status, since the lines below read members that only a successful
  // answer has.
  ASSERT_EQ(response.statusCode, 200) << response.body;
  EXPECT_EQ(response.Header("Content-Type").value_or(""), "application/json");
  const json answer = ParsedBody(response);
  EXPECT_EQ(answer["app"], "com.example.host");
  // Together with the two contains checks this proves the answer holds the requested units and no
  // others.
  ASSERT_EQ(answer["ad_units"].size(), 2u);
  EXPECT_TRUE(answer["ad_units"].contains("banner"));
  EXPECT_TRUE(answer["ad_units"].contains("rewarded"));

  const json& banners = answer["ad_units"]["banner"];
  ASSERT_EQ(banners.size(), 2u);  // alpha and beta; the host itself is never promoted to itself
  const json& alpha = banners[0];
  EXPECT_EQ(alpha["app_id"], "com.example.alpha");
  // The angle brackets arrive unchanged: JSON needs no HTML escaping, unlike the index page.
  EXPECT_EQ(alpha["app_name"], "Alpha <One>");
  EXPECT_EQ(alpha["app_type"], "game");
  EXPECT_TRUE(alpha["app_store_product_page_id"].is_null());
  EXPECT_TRUE(alpha["alternative_click_url"].is_null());
  // A tracking id is the promoted app's id, a dot and the unit, here com.example.alpha plus
  // banner.
  EXPECT_EQ(alpha["click_url"], Url("/click/com.example.alpha.banner"));
  EXPECT_EQ(alpha["impression_url"], Url("/impression/com.example.alpha.banner"));
  EXPECT_EQ(alpha["assets"], (json{{"standard", Url("/content/alpha/banner.png")}, {"ipad", Url("/content/alpha/banner-ipad.png")}}));

  const json& beta = banners[1];
  EXPECT_EQ(beta["app_store_product_page_id"], "beta-page");
  EXPECT_EQ(beta["alternative_click_url"], "https://example.com/beta");
  // The space in the file name must be percent-encoded, so that a client can use the URL as it
  // stands.
  EXPECT_EQ(beta["assets"]["standard"], Url("/content/beta/banner%20gif.gif"));
  // A missing variant keeps its key with a null value, so clients can rely on the key being there.
  EXPECT_TRUE(beta["assets"]["ipad"].is_null());

  const json& rewarded = answer["ad_units"]["rewarded"];
  ASSERT_EQ(rewarded.size(), 1u);  // beta offers no rewarded ads
  EXPECT_EQ(rewarded[0]["assets"], (json{{"html", Url("/content/alpha/page.html")}, {"video", Url("/content/alpha/promo.mp4")}}));
}

TEST_F(QueueRouteTest, AssetMembersFollowTheUnit) {
  const json answer = ParsedBody(Post("/api/queue", Payload("com.example.other", {"video", "interstitial"}).dump()));
  ASSERT_EQ(answer["ad_units"]["video"].size(), 2u);  // alpha and host: "other" is not promoted
  // Compares the whole object, so an extra html member in a video unit would fail as well.
  EXPECT_EQ(answer["ad_units"]["video"][0]["assets"], (json{{"video", Url("/content/alpha/promo.mp4")}}));
  EXPECT_EQ(answer["ad_units"]["video"][1]["app_id"], "com.example.host");
  const json& interstitials = answer["ad_units"]["interstitial"];
  ASSERT_EQ(interstitials.size(), 3u);
  // Index 1 is beta, which has a page but no video; the member stays and is null.
  EXPECT_EQ(interstitials[1]["assets"], (json{{"html", Url("/content/beta/page.html")}, {"video", nullptr}}));
}

TEST_F(QueueRouteTest, UnknownAppGetsNoContent) {
  // alpha is promoted to others, yet as the requesting app it gets 204 with no body: being
  // advertised does not make an app one that can ask.
  const auto response = Post("/api/queue", Payload("com.example.alpha", {"banner"}).dump());
  EXPECT_EQ(response.statusCode, 204);
  EXPECT_TRUE(response.body.empty());
}

// One refused request: the raw body to send and a text its error must contain. That text is "JSON"
// or "object" when the body as a whole is wrong.
struct BadQueue {
  std::string body;
  std::string member;  // named in the error
};

TEST_F(QueueRouteTest, RejectsBadPayloadsNamingTheMember) {
  // Removes a member, to tell an absent one from one with a wrong value, which the next helper
  // sets.
  auto without = [](const char* member) {
    json payload = Payload("com.example.host", {"banner"});
    payload.erase(member);
    return payload.dump();
  };
  auto with = [](const char* member, const json& value) {
    json payload = Payload("com.example.host", {"banner"});
    payload[member] = value;
    return payload.dump();
  };
  // Null is accepted for idfv in the valid payload but refused for device_region. One unknown
  // unit, as in banner plus popup, refuses the whole request although banner alone is valid. The
  // braces around 1 make the JSON array [1], so that case tests the type of the elements.
  const std::vector<BadQueue> cases{
      {"not json", "JSON"},
      {"[1,2]", "object"},
      {without("idfa"), "idfa"},
      {with("idfa", 5), "idfa"},
      {with("idfv", json::array()), "idfv"},
      {without("app_id"), "app_id"},
      {with("app_id", ""), "app_id"},
      {with("device_region", nullptr), "device_region"},
      {with("device_language", false), "device_language"},
      {without("ad_units"), "ad_units"},
      {with("ad_units", "banner"), "ad_units"},
      {with("ad_units", {"banner", "popup"}), "ad_units"},
      {with("ad_units", {1}), "ad_units"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.body);
    const auto response = Post("/api/queue", bad.body);
    EXPECT_EQ(response.statusCode, 400);
    const json answer = ParsedBody(response);
    // Must end the test when the member is absent, because the next line reads it as a string.
    ASSERT_TRUE(answer.contains("error"));
    EXPECT_NE(answer["error"].get<std::string>().find(bad.member), std::string::npos) << answer["error"];
  }
  // Every request is recorded as received, refused ones included.
  const json recorded = Inspect("queue");
  ASSERT_EQ(recorded.size(), cases.size());
  EXPECT_EQ(recorded[0]["body"], "not json");
  EXPECT_EQ(recorded[0]["status"], 400);
  // A body that parses comes back as a JSON value, while the one before it, which does not, comes
  // back as its text.
  EXPECT_EQ(recorded[1]["body"], json::parse("[1,2]"));
}

TEST_F(QueueRouteTest, UsesTheHostTheRequestCameTo) {
  // Connects to the local address while sending another Host header, so the two can differ.
  httplib::Client client("127.0.0.1", backend().server().port());
  const httplib::Headers named{{"Host", "emulator.test:8123"}};
  const auto named_answer = client.Post("/api/queue", named, Payload("com.example.host", {"video"}).dump(), "application/json");
  ASSERT_TRUE(named_answer);
  // Host and port both come from the header: 8123 appears, not the port the server listens on.
  EXPECT_EQ(json::parse(named_answer->body)["ad_units"]["video"][0]["click_url"], "http://emulator.test:8123/click/com.example.alpha.video");
  // A Host header that is no plain host cannot reshape the URLs.
  const httplib::Headers forged{{"Host", "evil.test/x?y="}};
  const auto forged_answer = client.Post("/api/queue", forged, Payload("com.example.host", {"video"}).dump(), "application/json");
  ASSERT_TRUE(forged_answer);
  EXPECT_EQ(json::parse(forged_answer->body)["ad_units"]["video"][0]["click_url"], Url("/click/com.example.alpha.video"));
}

}  // namespace
