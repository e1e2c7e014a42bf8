// GET /remote-config/<app id>: the app's flat parameter map, the core patch inside it as JSON
// text, and app ids that cannot name another file.
#include <gtest/gtest.h>

#include "TestData.h"

namespace {

using BackendTest::ParsedBody;
using nlohmann::json;

class RemoteConfigRouteTest : public BackendTest::TestDataFixture {};

TEST_F(RemoteConfigRouteTest, AnswersTheMapWithTheCorePatchAsText) {
  const auto response = Get("/remote-config/com.example.host");
  ASSERT_EQ(response.statusCode, 200);
  EXPECT_EQ(response.Header("Content-Type").value_or(""), "application/json");
  const json map = ParsedBody(response);
  EXPECT_EQ(map["BannerRefreshTime"], "30");
  ASSERT_TRUE(map["CORE_CONFIG_DIFF"].is_string());
  EXPECT_EQ(json::parse(map["CORE_CONFIG_DIFF"].get<std::string>())["Core"]["logLevel"], "Warning");
}

TEST_F(RemoteConfigRouteTest, UnknownOrUnsafeAppIdsAreNotFound) {
  for (const char* id : {"com.example.other", "..", "...", "..%2fcatalog", "%2e%2e", "a%2Fb", "a%20b", "com.example.host/",
                         "com.example.host%00", "../remote-config/com.example.host"}) {
    SCOPED_TRACE(id);
    // cpp-httplib's client sends the path as written; curl would fold the dot segments.
    httplib::Client client("127.0.0.1", backend().server().port());
    const auto response = client.Get((std::string("/remote-config/") + id).c_str());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(response->body.find("BannerRefreshTime"), std::string::npos);
  }
}

}  // namespace
