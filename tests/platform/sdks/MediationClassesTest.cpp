// The mediation's companion classes on the Java side, called through the bridge as the kit
// calls them: the ad-quality SDK and the audience network's data processing options.
#include "android/mediation/MediationClasses.h"

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "android/AndroidJava.h"
#include "sdks/SdkCallLog.h"

namespace {

// Calls the two companion classes by their class-name constants and checks what they write to the
// call log and which arguments they refuse. The fixture adds nothing to the engine fixture beyond
// a suite name. Refusals surface as AndroidJavaException, and the data processing test also shows
// that a refused call leaves no log entry.
class MediationClassesTest : public EngineTest::EngineFixture {};

TEST_F(MediationClassesTest, AdQualityRecordsItsStartAndConsentButNeverTheKey) {
  const Android::AndroidJavaClass player(Android::kEnginePlayerClass);
  const auto activity = player.GetStatic<Android::AndroidJavaObject>("currentActivity");
  const auto quality = Android::AndroidJavaClass(Android::kAdQualityClass).CallStatic<Android::AndroidJavaObject>("getInstance");
  quality.Call("initialize", activity, std::string("aq-secret-key-77"));
  quality.Call("setUserConsent", true);

  const auto calls = Engine::SdkCallLog::Current()->Calls("ad-quality");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].call, "initialize");
  EXPECT_EQ(calls[0].args["appKeySet"], true);
  // The whole entry is searched as text, so the key would be found under any member name.
  EXPECT_EQ(calls[0].args.dump().find("aq-secret-key-77"), std::string::npos);
  EXPECT_EQ(calls[1].args["consent"], true);
  EXPECT_THROW(quality.Call("initialize", Android::AndroidJavaObject(), std::string("k")), Android::AndroidJavaException);
}

TEST_F(MediationClassesTest, DataProcessingOptionsTakeAStringArray) {
  // Two slots, of which only the first is set; the other is logged as an empty string.
  Android::AndroidJavaObject options(Android::kStringArrayClass, 2);
  options.Call("set", 0, std::string("LDU"));
  EXPECT_EQ(options.Call<int>("length"), 2);
  // Valid indexes are 0 and 1, so 2 is just past the end.
  EXPECT_THROW(options.Call("set", 2, std::string("x")), Android::AndroidJavaException);
  const Android::AndroidJavaClass settings(Android::kAudienceNetworkSettingsClass);
  settings.CallStatic("setDataProcessingOptions", Android::AndroidJavaObject(Android::kStringArrayClass, 0), 0, 0);
  settings.CallStatic("setDataProcessingOptions", options, 1, 1000);
  EXPECT_THROW(settings.CallStatic("setDataProcessingOptions", std::string("LDU"), 0, 0), Android::AndroidJavaException);

  // Read after the refused call, so a count of 2 shows that the bare string was not recorded.
  const auto calls = Engine::SdkCallLog::Current()->Calls("audience-network", "setDataProcessingOptions");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args.dump(), R"({"options":[],"country":0,"state":0})");
  EXPECT_EQ(calls[1].args.dump(), R"({"options":["LDU",""],"country":1,"state":1000})");
}

}  // namespace
