// The attribution provider against the desktop attribution SDK: conversion data from the device
// profile (organic, non-organic, never), the custom user id rule, unreadable data, the SDK
// metadata, and the developer key kept out of the engine log and the SDK call log.
#include "kit/ads/AppsFlyerProvider.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "device/DeviceProfile.h"
#include "engine/log/Debug.h"
#include "engine/store/PrefsStore.h"
#include "sdks/SdkCallLog.h"

namespace Vantorq::HyperCasual {
namespace {

// A distinctive text that is searched for in log lines and SDK call arguments, so it must not
// occur there for another reason.
constexpr const char* DevKey = "dk-7Qz9-secret-never-logged";
constexpr const char* AppId = "com.vantorq.copter";

// packaged and appInstanceId are inputs that the provider reads through its services;
// userProperties collects what it sends.
struct Recorded {
  std::map<std::string, std::string> userProperties;
  std::string appInstanceId;
  std::map<std::string, std::string> packaged;
};

AppsFlyerProviderServices ServicesFor(Recorded& recorded) {
  AppsFlyerProviderServices services;
  services.packagedParameter = [&recorded](std::string_view name) {
    const auto found = recorded.packaged.find(std::string(name));
    // An unknown name gives an empty string, so the custom user id rule is off unless a test sets
    // its flag.
    return found == recorded.packaged.end() ? std::string() : found->second;
  };
  services.setUserProperty = [&recorded](std::string_view name, std::string_view value) {
    // A later value replaces an earlier one, so a test sees the last one sent.
    recorded.userProperties[std::string(name)] = std::string(value);
  };
  services.appInstanceId = [&recorded] { return recorded.appInstanceId; };
  return services;
}

class AppsFlyerProviderTest : public EngineTest::EngineFixture {
 protected:
  // The profile is process-wide, so it is saved before each test and put back in TearDown.
  void SetUp() override { saved_ = *Android::DeviceProfile::Current(); }
  void TearDown() override { Android::DeviceProfile::SetCurrent(saved_); }
  // Starts from a default profile, so that nothing but the attribution data differs between cases.
  // Call it before Initialize, which starts the SDK.
  static void UseAttribution(Android::DeviceProfile::Attribution attribution) {
    Android::DeviceProfile profile;
    profile.attribution = std::move(attribution);
    Android::DeviceProfile::SetCurrent(std::move(profile));
  }
  static std::vector<Engine::SdkCall> Calls(std::string_view call) { return Engine::SdkCallLog::Current()->Calls("attribution", call); }
  AppsFlyerProvider* NewProvider() {
    auto* provider = AppsFlyerProvider::Create(nullptr, ServicesFor(recorded));
    // Subscribed before a test can call Initialize, so raised counts from the first notification
    // on.
    provider->ReceivedConversionData += [this] { ++raised; };
    return provider;
  }
  // Real time passes in steps, with a frame after each, as the game would see it.
  void PassRealtime(double seconds) {
    // Half-second steps mean that a time-out is noticed within 0.5 seconds of falling due. A call
    // with 9.0 takes 18 steps and one with 1.5 three more, 10.5 seconds in total.
    for (double passed = 0; passed < seconds; passed += 0.5) {
      runtime.AdvanceRealtime(0.5);
      Frame();
    }
  }

  Recorded recorded;
  int raised = 0;

 private:
  Android::DeviceProfile saved_;
};

struct ConversionCase {
  const char* name;
  // Its last member is the delay of the callback in seconds; without a value the callback does not
  // come.
  Android::DeviceProfile::Attribution attribution;
  std::map<std::string, std::string> userProperties;
  std::string adSource;  // empty: not stored
};

class ConversionData : public AppsFlyerProviderTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionData, BecomesUserPropertiesAndTheStoredAdSource) {
  const auto& c = GetParam();
  UseAttribution(c.attribution);
  Engine::ScopedLogCapture log;
  auto* provider = NewProvider();
  provider->Initialize(AppId, DevKey);
  EXPECT_TRUE(provider->sdkStarted);
  // Starting the SDK must not open the gate; that takes conversion data or the time-out.
  EXPECT_FALSE(provider->HasConversionData());

  PassRealtime(12.0);  // past the profile's delay and the time-out
  EXPECT_TRUE(provider->HasConversionData());
  EXPECT_GE(raised, 1);
  EXPECT_EQ(recorded.userProperties, c.userProperties);
  EXPECT_EQ(Engine::PlayerPrefs::GetString(AppsFlyerProvider::AdSourceKey), c.adSource);
  EXPECT_EQ(Calls("start").size(), 1u);
  EXPECT_EQ(Calls("startAdRevenue").size(), 1u);

  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "START APPS FLYER INITIALIZE "));
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "END APPS FLYER INITIALIZE "));
  // The key is handed to Initialize, so its text is looked for at three log levels and then in the
  // arguments of the recorded SDK calls.
  for (const auto type : {Engine::LogType::Log, Engine::LogType::Warning, Engine::LogType::Error}) {
    for (const auto& line : log->Messages(type)) EXPECT_EQ(line.find(DevKey), std::string::npos) << line;
  }
  for (const auto& call : Engine::SdkCallLog::Current()->Calls("attribution")) {
    EXPECT_EQ(call.args.dump().find(DevKey), std::string::npos) << call.call;
  }
}

// An organic install stores organic as its source and sends no campaign. Without a callback
// ad_network becomes unknown but no ad source is stored, so the two values can differ.
INSTANTIATE_TEST_SUITE_P(
    Installs, ConversionData,
    ::testing::Values(
        ConversionCase{"Organic", {Android::InstallKind::Organic, "", "", 1.0}, {{"ad_network", "organic"}}, "organic"},
        ConversionCase{"NonOrganic",
                       {Android::InstallKind::NonOrganic, "examplenet_int", "spring_launch", 2.0},
                       {{"ad_network", "examplenet_int"}, {"campaign", "spring_launch"}},
                       "examplenet_int"},
        ConversionCase{"Never", {Android::InstallKind::Organic, "", "", std::nullopt}, {{"ad_network", "unknown"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppsFlyerProviderTest, NoCallbackWithinTenSecondsOpensTheGateAsUnknown) {
  UseAttribution({Android::InstallKind::Organic, "", "", std::nullopt});
  auto* provider = NewProvider();
  provider->Initialize(AppId, DevKey);
  // 9 seconds fall short of the ten-second limit, and 1.5 more bring the total to 10.5, just past
  // it.
  PassRealtime(9.0);
  EXPECT_FALSE(provider->HasConversionData());
  PassRealtime(1.5);
  EXPECT_TRUE(provider->HasConversionData());
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(recorded.userProperties.at("ad_network"), "unknown");
}

class CustomUserId : public AppsFlyerProviderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CustomUserId, HoldsTheStartUntilTheIdArrives) {
  UseAttribution({Android::InstallKind::Organic, "", "", std::nullopt});
  recorded.packaged["USE_CUSTOM_USER_ID"] = GetParam();
  // An instance id is at hand and must still be ignored while the custom id rule is on.
  recorded.appInstanceId = "firebase-instance-1";
  auto* provider = NewProvider();
  provider->Initialize(AppId, DevKey);
  EXPECT_TRUE(provider->useCustomUserId);
  EXPECT_FALSE(provider->sdkStarted);
  EXPECT_EQ(Calls("initialize").size(), 1u);
  EXPECT_TRUE(Calls("start").empty());
  // 15 seconds exceed the time-out, but it is not running yet.
  PassRealtime(15.0);
  EXPECT_FALSE(provider->HasConversionData()) << "the time-out starts with the SDK";

  provider->SetCustomUserId("player-42");
  EXPECT_TRUE(provider->sdkStarted);
  ASSERT_EQ(Calls("setCustomerUserId").size(), 1u) << "the analytics instance id is not used";
  EXPECT_EQ(Calls("setCustomerUserId")[0].args.at("id"), "player-42");
  EXPECT_EQ(Calls("start").size(), 1u);
  // The ten seconds count from the start caused by SetCustomUserId, not from Initialize: the gate
  // is shut after 9 and open after 10.5.
  PassRealtime(9.0);
  EXPECT_FALSE(provider->HasConversionData());
  PassRealtime(1.5);
  EXPECT_TRUE(provider->HasConversionData());
  EXPECT_EQ(recorded.userProperties.at("ad_network"), "unknown");
}

// The flag is read without regard to letter case.
INSTANTIATE_TEST_SUITE_P(Flags, CustomUserId, ::testing::Values("true", "TRUE", "True"));

// Without the flag, Initialize passes on the analytics instance id and starts the SDK at once, so
// a later custom id changes the user but must not start it again.
TEST_F(AppsFlyerProviderTest, WithoutCustomIdTheAnalyticsInstanceIdIsTheUserId) {
  recorded.appInstanceId = "firebase-instance-1";
  auto* provider = NewProvider();
  provider->Initialize(AppId, DevKey);
  ASSERT_EQ(Calls("setCustomerUserId").size(), 1u);
  EXPECT_EQ(Calls("setCustomerUserId")[0].args.at("id"), "firebase-instance-1");
  provider->SetCustomUserId("late-id");  // passed on, no second start
  EXPECT_EQ(Calls("setCustomerUserId").size(), 2u);
  EXPECT_EQ(Calls("start").size(), 1u);
}

TEST_F(AppsFlyerProviderTest, UnreadableConversionDataWarnsAndStillOpensTheGate) {
  // Text, and whether it is unreadable (members sent as null are readable but set nothing).
  const std::pair<const char*, bool> cases[] = {
      {"not json", true}, {R"(["af_status"])", true}, {R"({"af_status": null, "campaign": null})", false}};
  for (const auto& [text, unreadable] : cases) {
    SCOPED_TRACE(text);
    Engine::ScopedLogCapture log;
    auto* provider = NewProvider();
    raised = 0;
    // The callback is called directly, without Initialize, so neither a delay nor the time-out
    // plays a part. Even unreadable data must open the gate, or code waiting for it would be held
    // up.
    provider->onConversionDataSuccess(text);
    EXPECT_TRUE(provider->HasConversionData());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(log->Contains(Engine::LogType::Warning, "AppsFlyerProvider :: onConversionDataSuccess :: "), unreadable);
    EXPECT_TRUE(recorded.userProperties.empty());
    Engine::Object::DestroyImmediate(provider->gameObject());
  }
}

TEST_F(AppsFlyerProviderTest, EveryRaiseReachesTheSubscribersEvenAfterTheTimeOut) {
  UseAttribution({Android::InstallKind::Organic, "", "", std::nullopt});
  auto* provider = NewProvider();
  provider->Initialize(AppId, DevKey);
  PassRealtime(10.5);
  EXPECT_EQ(raised, 1);
  // Real data arriving after the time-out replace unknown and are stored as the ad source, so
  // subscribers have to cope with a second raise.
  provider->onConversionDataSuccess(R"({"af_status": "Non-organic", "media_source": "late_net"})");
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(recorded.userProperties.at("ad_network"), "late_net");
  EXPECT_EQ(Engine::PlayerPrefs::GetString(AppsFlyerProvider::AdSourceKey), "late_net");
}

TEST_F(AppsFlyerProviderTest, AdditionalDataCarriesTheModuleVersions) {
  Engine::Event<> initialized;
  bool coreUp = false;
  auto services = ServicesFor(recorded);
  services.coreInitialized = [&coreUp] { return coreUp; };
  // Passed by address, so the event must outlive the provider, and the provider has to unsubscribe
  // when destroyed, or the second Invoke would reach a destroyed object.
  services.coreInitializationSucceeded = &initialized;
  services.modules = [] {
    return AppsFlyerProviderServices::ModuleTable{
        {"CrossPromo Decorator", "2.0.5.0/beta"}, {"CrossPromo Server Connector", "1.3.0.2/beta"}, {"Bundle Version", "1.0"}};
  };
  services.ironSourceAdapterPresent = true;
  services.mediationPluginVersion = "7.2.1";
  auto* provider = AppsFlyerProvider::Create(nullptr, std::move(services));
  provider->Initialize(AppId, DevKey);
  EXPECT_TRUE(Calls("setAdditionalData").empty()) << "the core has not started";
  coreUp = true;
  initialized.Invoke();
  ASSERT_EQ(Calls("setAdditionalData").size(), 1u);
  EXPECT_EQ(Calls("setAdditionalData")[0].args.at("data").dump(),
            R"({"zelsdk":"1.50.2 IS","cp":"2.0.5.0,1.3.0.2","ads":"","med":"7.2.1"})");
  Engine::Object::DestroyImmediate(provider->gameObject());
  initialized.Invoke();  // no longer subscribed
  EXPECT_EQ(Calls("setAdditionalData").size(), 1u);
}

}  // namespace
}  // namespace Vantorq::HyperCasual
