// The kit's attribution SDK: conversion text read into a map (and refused when it is no
// object), callbacks that reach a live receiver component by name on the main thread and never
// a destroyed one, and the operations that reach the stand-in's call log.
#include "kit/sdkservices/attribution/AttributionSdk.h"

#include <gtest/gtest.h>

#include <thread>

#include "EngineTestSupport.h"
#include "device/DeviceProfile.h"
#include "kit/core/Exceptions.h"
#include "sdks/AttributionSdk.h"
#include "sdks/SdkCallLog.h"

namespace {

using Tamrel::Attribution::AttributionSdk;
using Tamrel::Attribution::ParseConversionText;

// A scene component receiving the callbacks, as the attribution provider does.
class ReceiverComponent final : public Engine::Component, public Tamrel::Attribution::IAttributionReceiver {
 public:
  // Every callback notes its own name, so a test can tell which one was called and with what text.
  void onConversionDataSuccess(const std::string& text) override { Note("onConversionDataSuccess", text); }
  void onConversionDataFail(const std::string& text) override { Note("onConversionDataFail", text); }
  void onAppOpenAttribution(const std::string& text) override { Note("onAppOpenAttribution", text); }
  void onAppOpenAttributionFailure(const std::string& text) override { Note("onAppOpenAttributionFailure", text); }
  void onInviteLinkGenerated(const std::string& text) override { Note("onInviteLinkGenerated", text); }
  void onInviteLinkGeneratedFailure(const std::string& text) override { Note("onInviteLinkGeneratedFailure", text); }
  void onOpenStoreLinkGenerated(const std::string& text) override { Note("onOpenStoreLinkGenerated", text); }

  std::vector<std::pair<std::string, std::string>> calls;
  // Also true when nothing was called, so it means something only together with a check of the
  // number of calls.
  bool allOnMainThread = true;

 private:
  void Note(const char* callback, const std::string& text) {
    // Once false it stays false, so a single call on another thread is not hidden by later ones.
    allOnMainThread = allOnMainThread && Engine::MainThreadQueue::OnMainThread();
    calls.emplace_back(callback, text);
  }
};

class AttributionSdkTest : public EngineTest::EngineFixture {
 protected:
  // The device profile is shared by the whole process; a default one is put back so the next test
  // does not inherit this install.
  void TearDown() override { Android::DeviceProfile::SetCurrent(Android::DeviceProfile{}); }
  static void UseAttribution(Android::DeviceProfile::Attribution attribution) {
    Android::DeviceProfile profile;
    profile.attribution = std::move(attribution);
    Android::DeviceProfile::SetCurrent(std::move(profile));
  }
  // The game object owns the component, so the returned pointer is good only until that object is
  // destroyed.
  static ReceiverComponent* NewReceiver() { return Engine::GameObject::Create("AppsFlyerProvider")->AddComponent<ReceiverComponent>(); }
  static std::vector<Engine::SdkCall> Calls(std::string_view call) { return Engine::SdkCallLog::Current()->Calls("attribution", call); }
};

TEST(ConversionText, ReadsTheMembersTheProviderLooksAt) {
  const auto data = ParseConversionText(
      R"({"af_status": "Non-organic", "media_source": "examplenet_int", "campaign": null, "is_first_launch": true, "cost": 0.25})");
  EXPECT_EQ(data.at("af_status"), "Non-organic");
  EXPECT_EQ(data.at("media_source"), "examplenet_int");
  // ASSERT, because the access below needs the member to be there.
  ASSERT_TRUE(data.contains("campaign"));
  EXPECT_TRUE(data.at("campaign").is_null()) << "a null member is kept as null, not dropped";
  EXPECT_EQ(data.at("is_first_launch"), true);
  EXPECT_DOUBLE_EQ(data.at("cost").get<double>(), 0.25);
  // In the order sent.
  EXPECT_EQ(data.begin().key(), "af_status");
  EXPECT_TRUE(ParseConversionText("{}").empty());
}

TEST(ConversionText, RefusesTextThatIsNoObject) {
  // Covers text that does not parse, JSON of another kind and nesting beyond 32 levels. The limit
  // also counts inside an object, as the 40 brackets under "a" show, and 200000 brackets must end
  // in the same plain refusal rather than exhaust the stack.
  const std::pair<std::string, std::string_view> cases[] = {
      {"", "not valid JSON"},
      {"timeout", "not valid JSON"},
      {R"({"af_status": "Organic")", "not valid JSON"},
      {R"(["af_status", "Organic"])", "not a JSON object but array"},
      {R"("Organic")", "not a JSON object but string"},
      {"null", "not a JSON object but null"},
      {std::string(200000, '[') + std::string(200000, ']'), "nested deeper than 32 levels"},
      {R"({"a": )" + std::string(40, '[') + std::string(40, ']') + "}", "nested deeper than 32 levels"},
  };
  for (const auto& [text, problem] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    try {
      ParseConversionText(text);
      // Reached only when nothing was thrown, so a wrongly accepted text fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const Tamrel::ArgumentException& error) {
      // Looks for a part of the message only, so the wording around it may differ.
      EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what();
    }
  }
}

TEST_F(AttributionSdkTest, ConversionDataReachesTheReceiverOnTheMainThread) {
  // The last value is the delay before the answer: the frame run at the unchanged clock brings
  // nothing, and moving the clock on by 1.0 makes the answer due.
  UseAttribution({Android::InstallKind::NonOrganic, "examplenet_int", "spring_launch", 1.0});
  auto* receiver = NewReceiver();
  AttributionSdk::Initialize("dev-key-secret", "com.vantorq.copter", receiver);
  AttributionSdk::Start();
  Frame();
  EXPECT_TRUE(receiver->calls.empty());
  runtime.AdvanceRealtime(1.0);
  Frames(2);
  // ASSERT, since the lines below index the first call.
  ASSERT_EQ(receiver->calls.size(), 1u);
  EXPECT_EQ(receiver->calls[0].first, "onConversionDataSuccess");
  EXPECT_TRUE(receiver->allOnMainThread);
  const auto data = ParseConversionText(receiver->calls[0].second);
  EXPECT_EQ(data.at("af_status"), "Non-organic");
  EXPECT_EQ(data.at("media_source"), "examplenet_int");
  EXPECT_EQ(data.at("campaign"), "spring_launch");
  // The call log states only that a developer key was set and does not contain the key itself.
  EXPECT_EQ(Calls("initialize").at(0).args.dump(), R"({"appId":"com.vantorq.copter","devKeySet":true})");
}

TEST_F(AttributionSdkTest, ADestroyedReceiverIsNotCalled) {
  // The answer is due after 0.5, so advancing the clock by 1.0 below is enough to have it made.
  UseAttribution({Android::InstallKind::Organic, "", "", 0.5});
  auto* receiver = NewReceiver();
  AttributionSdk::Initialize("dev-key-secret", "com.vantorq.copter", receiver);
  AttributionSdk::Start();
  AttributionSdk::AttributeAndOpenStore("com.vantorq.stackrush", "cross", {}, receiver);
  // Destroys the receiver at once, between the two requests and their answers. The pointer dangles
  // from here on and must not be used again.
  Engine::Object::DestroyImmediate(receiver->gameObject());
  runtime.AdvanceRealtime(1.0);
  Frames(3);
  // Both answers were made, and neither reached the dead receiver (ASan would report a call).
  EXPECT_EQ(Calls("conversionData").size(), 1u);
  EXPECT_EQ(Calls("attributeAndOpenStore").size(), 1u);
}

TEST_F(AttributionSdkTest, StoreLinkArrivesThroughItsCallback) {
  auto* receiver = NewReceiver();
  // The space in the parameter value has to be escaped for the link, so "level 3" is looked for
  // below as level%203.
  AttributionSdk::AttributeAndOpenStore("com.vantorq.stackrush", "copter_end", {{"af_sub1", "level 3"}}, receiver);
  EXPECT_TRUE(receiver->calls.empty()) << "never inside the call";
  Frame();
  ASSERT_EQ(receiver->calls.size(), 1u);
  EXPECT_EQ(receiver->calls[0].first, "onOpenStoreLinkGenerated");
  EXPECT_NE(receiver->calls[0].second.find("com.vantorq.stackrush"), std::string::npos);
  EXPECT_NE(receiver->calls[0].second.find("af_sub1=level%203"), std::string::npos);
  // Without a receiver the store still opens.
  AttributionSdk::AttributeAndOpenStore("com.vantorq.stackrush", "copter_end", {}, nullptr);
  Frame();
  // Two in total: the call with a receiver above and the one without.
  EXPECT_EQ(Calls("attributeAndOpenStore").size(), 2u);
}

TEST_F(AttributionSdkTest, DeviceIdAndRevenueFromAnotherThread) {
  const std::string id = AttributionSdk::GetDeviceId();
  EXPECT_EQ(id, Engine::AttributionSdk::Current()->DeviceId());
  AttributionSdk::StartAdRevenue();
  std::string seenByWorker;
  // The worker calls the SDK directly, without going through the main thread's queue.
  std::thread impressions([&seenByWorker] {
    seenByWorker = AttributionSdk::GetDeviceId();
    AttributionSdk::LogAdRevenue("AdMob", Tamrel::Attribution::MediationNetwork::ironSource, 0.004, "USD",
                                 {{"ad_format", "INTERSTITIAL"}, {"ad_unit_name", "DefaultInterstitial"}});
  });
  // The join comes before seenByWorker and the call log are read, so the worker has finished with
  // both.
  impressions.join();
  EXPECT_EQ(seenByWorker, id);
  const auto revenue = Calls("logAdRevenue");
  ASSERT_EQ(revenue.size(), 1u);
  // Compared as text, so the order of the members counts too. The mediation network appears by its
  // name, and accepted is added by the log entry rather than passed by the caller.
  EXPECT_EQ(revenue[0].args.dump(),
            R"({"monetizationNetwork":"AdMob","mediationNetwork":"ironSource","revenue":0.004,"currency":"USD",)"
            R"("parameters":{"ad_format":"INTERSTITIAL","ad_unit_name":"DefaultInterstitial"},"accepted":true})");
}

TEST_F(AttributionSdkTest, PlainOperationsReachTheSdk) {
  AttributionSdk::SetCustomerUserId("instance-42");
  // The empty value for ads has to arrive as an empty text and not be dropped, as the expected
  // line shows.
  AttributionSdk::SetAdditionalData({{"zelsdk", "1.50.2 IS"}, {"ads", ""}});
  AttributionSdk::UpdateUninstallToken("token-1");
  // Called without values, yet the log shows an empty object for them.
  AttributionSdk::sendEvent("ad_revenue_over_1");
  std::vector<std::string> lines;
  // Takes the whole attribution log in the order of the calls, so an extra or swapped call fails
  // the comparison as well.
  for (const auto& call : Engine::SdkCallLog::Current()->Calls("attribution")) lines.push_back(call.call + " " + call.args.dump());
  const std::vector<std::string> expected{
      R"(setCustomerUserId {"id":"instance-42"})",
      R"(setAdditionalData {"data":{"zelsdk":"1.50.2 IS","ads":""}})",
      R"(updateUninstallToken {"token":"token-1"})",
      R"(sendEvent {"name":"ad_revenue_over_1","values":{}})",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
