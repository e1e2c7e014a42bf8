// The packaged settings: a property list's root dictionary read through text forms, refused
// when it is no dictionary, and the facade's parameter lookups over it.
#include "kit/facade/LocalConfiguration.h"

#include <gtest/gtest.h>

#include <string>

#include "EngineTestSupport.h"
#include "kit/facade/ZelSDK.h"

namespace {

using Vantorq::HyperCasual::LocalConfiguration;
using Vantorq::HyperCasual::ZelSDK;

// Wraps a body in the property list envelope. The body goes in unescaped, so it must already be
// well-formed XML; the broken texts below are passed without this helper.
std::string Plist(const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)" + body + "</plist>";
}

// Each value type has one text form. Booleans become "True" and "False", while the string "TRUE"
// keeps its own case. The character reference 252 comes out as the two UTF-8 bytes C3 BC.
TEST(LocalConfigurationTest, ValuesAreReadThroughTheirTextForm) {
  const auto configuration = LocalConfiguration::Parse(Plist(R"(<dict>
      <key>text</key><string>TRUE</string>
      <key>empty</key><string></string>
      <key>count</key><integer>42</integer>
      <key>negative</key><integer>-7</integer>
      <key>wait</key><real>6.5</real>
      <key>on</key><true/>
      <key>off</key><false/>
      <key>list</key><array><string>a</string></array>
      <key>nested</key><dict><key>x</key><string>y</string></dict>
      <key>unicode</key><string>Hubschr&#252;ber</string>
    </dict>)"));
  // Stops the test here when parsing fails, because the lines below dereference the optional.
  ASSERT_TRUE(configuration.has_value());
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"text", "TRUE"}, {"empty", ""},     {"count", "42"}, {"negative", "-7"},         {"wait", "6.5"},
      {"on", "True"},   {"off", "False"},  {"list", ""},    {"nested", ""},             {"unicode", "Hubschr\xC3\xBC" "ber"},
      {"absent", ""},
  };
  // Get answers an empty text for an empty string, an array, a nested dictionary and an absent key
  // alike, so its result alone does not tell whether a key exists.
  for (const auto& c : cases) EXPECT_EQ(configuration->Get(c.key), c.text) << c.key;
  // Contains makes that distinction: "empty" is present with no text, "absent" is not there.
  EXPECT_TRUE(configuration->Contains("empty"));
  EXPECT_FALSE(configuration->Contains("absent"));
}

// Two of the texts are well-formed lists with the wrong kind of root; the others are plain text, a
// list cut off in the middle and nothing at all. Each gives an empty optional instead of a
// configuration without keys.
TEST(LocalConfigurationTest, OnlyADictionaryAtTheRootIsAConfiguration) {
  for (const std::string& text : {Plist("<array><string>a</string></array>"), Plist("<string>a</string>"),
                                 std::string("not a property list"), std::string("<plist><dict><key>a</key>"),
                                 std::string()}) {
    EXPECT_FALSE(LocalConfiguration::Parse(text).has_value()) << text;
  }
}

class ParametersTest : public EngineTest::EngineFixture {
 protected:
  // The facade keeps class-wide state, so it is reset before and after each test. A scene is
  // booted as well, so that the facade is started in a running game.
  void SetUp() override {
    ZelSDK::ResetClassStateForTests();
    Engine::SceneManager::RegisterScene("A", [](Engine::Scene&) {});
    runtime.Boot("A");
  }
  void TearDown() override { ZelSDK::ResetClassStateForTests(); }
};

TEST_F(ParametersTest, ThePackagedConfigurationAnswersWithoutRemoteValues) {
  EXPECT_EQ(ZelSDK::GetLocalParameter("appId"), "") << "no facade yet";
  ZelSDK::StartZelSDK();
  EXPECT_EQ(ZelSDK::GetAppId(), "com.vantorq.copter");
  EXPECT_EQ(ZelSDK::GetLocalParameter("initialize_after_remote_config"), "TRUE");
  EXPECT_EQ(ZelSDK::GetRemoteParameter("appId"), "") << "no remote configuration service";
  // The remote lookup has just answered an empty text, so the value here comes from the packaged
  // settings.
  EXPECT_EQ(ZelSDK::GetParameter("appId"), "com.vantorq.copter");
  EXPECT_EQ(ZelSDK::GetParameter("no_such_key"), "");
  // DestroyImmediate takes effect without a frame, so the very next lookup already meets a
  // destroyed facade.
  Engine::Object::DestroyImmediate(ZelSDK::Instance()->gameObject());
  EXPECT_EQ(ZelSDK::GetLocalParameter("appId"), "") << "a dead facade answers nothing";
}

}  // namespace
