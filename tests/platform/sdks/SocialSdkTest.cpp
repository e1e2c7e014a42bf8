// The social SDK stand-in: initialization in a later frame, which events are sent under
// which settings, and the secret that stays out of the call log.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "sdks/SdkCallLog.h"
#include "sdks/SocialSdk.h"

namespace {

// Drives Engine::SocialSdk frame by frame and judges it by what it writes to the current call log.
// StartSdk calls Init and then runs one frame, because initialization completes only in a later
// frame; Sent then lists the event names of the logged "send" calls. The log belongs to the
// running engine and not to an SDK object, so entries of several SDK objects add up within one
// test.
class SocialSdkTest : public EngineTest::EngineFixture {
 protected:
  static std::vector<std::string> Sent() {
    std::vector<std::string> events;
    for (const auto& call : Engine::SdkCallLog::Current()->Calls("social", "send")) events.push_back(call.args.at("event").get<std::string>());
    return events;
  }
  void StartSdk(Engine::SocialSdk& sdk) {
    Engine::SocialSdk::InitOptions options;
    options.appId = "4410021";
    options.clientToken = "c0ffee-secret-token";
    sdk.Init(std::move(options));
    Frame();
  }
};

TEST_F(SocialSdkTest, InitCompletesInALaterFrameAndKeepsTheTokenOutOfTheLog) {
  Engine::SocialSdk sdk;
  int completed = 0;
  Engine::SocialSdk::InitOptions options;
  options.appId = "4410021";
  options.clientToken = "c0ffee-secret-token";
  options.onInitComplete = [&completed] { ++completed; };
  sdk.Init(std::move(options));
  // Checked before any frame has run: Init must return without having called the callback itself.
  EXPECT_FALSE(sdk.IsInitialized());
  EXPECT_EQ(completed, 0);
  Frame();
  EXPECT_TRUE(sdk.IsInitialized());
  EXPECT_EQ(completed, 1);
  // These options carry no callback, so the count staying at 1 shows that the first callback is
  // not run a second time.
  sdk.Init({});  // again: ignored
  Frame();
  EXPECT_EQ(completed, 1);
  // Searches the complete line of every call, not just "init", so the token would be found at any
  // depth of the arguments. Only the flag clientTokenSet may tell that one was given.
  for (const auto& call : Engine::SdkCallLog::Current()->Calls())
    EXPECT_EQ(Engine::SdkCallLog::ToLine(call).find("c0ffee"), std::string::npos) << call.call;
  EXPECT_EQ(Engine::SdkCallLog::Current()->Calls("social", "init").at(0).args.at("clientTokenSet"), true);
}

TEST_F(SocialSdkTest, CompletionIsNotCalledAfterTheSdkIsGone) {
  int completed = 0;
  {
    Engine::SocialSdk sdk;
    Engine::SocialSdk::InitOptions options;
    options.onInitComplete = [&completed] { ++completed; };
    // The SDK is destroyed at the end of this block with its completion still pending, so the next
    // frame must find nothing to call.
    sdk.Init(std::move(options));
  }
  Frame();
  EXPECT_EQ(completed, 0);
}

// Events wait until automatic logging is on and the SDK is ready; switching it off drops them.
TEST_F(SocialSdkTest, EventsAreSentOnlyWithAutomaticLoggingOn) {
  struct Case {
    const char* name;
    std::vector<std::optional<bool>> settings;  // applied after "early" is logged; empty optional: none
    std::vector<std::string> sent;
  };
  // In "off then on", "early" is waiting when false arrives and is dropped, while "late" is logged
  // after true and goes out. In "no answer" neither is sent, since waiting events need an explicit
  // true.
  const std::vector<Case> cases{
      {"no answer", {}, {}},
      {"on", {true}, {"early", "late"}},
      {"off", {false}, {}},
      {"off then on", {false, true}, {"late"}},
      {"on then off", {true, false}, {"early"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one log, so earlier sends are counted first and cut off below. After "on"
    // has sent two events, "off" starts with before = 2 and must have nothing left after the cut.
    const std::size_t before = Sent().size();
    Engine::SocialSdk sdk;
    sdk.LogAppEvent("early");  // before the SDK is ready
    StartSdk(sdk);
    for (const auto& setting : c.settings) sdk.SetAutoLogAppEventsEnabled(*setting);
    sdk.LogAppEvent("late");
    auto sent = Sent();
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(sent, c.sent);
  }
}

TEST_F(SocialSdkTest, SentEventsCarryTheConsentSettingsOfTheirMoment) {
  Engine::SocialSdk sdk;
  StartSdk(sdk);
  // Both consent settings come before the purchase because the sent entry records the values in
  // force at that moment.
  sdk.SetAdvertiserTrackingEnabled(false);
  sdk.SetDataProcessingOptions({}, 0, 0);
  sdk.SetAutoLogAppEventsEnabled(true);
  // The explicit types select the kind of parameter value: text, a 32-bit integer and monostate,
  // which must appear in the JSON as a string, a number and null.
  sdk.LogPurchase(0.25, "USD", {{"network", std::string("emulated")}, {"count", std::int32_t{2}}, {"none", std::monostate{}}});
  const auto sent = Engine::SdkCallLog::Current()->Calls("social", "send");
  ASSERT_EQ(sent.size(), 1u);
  // Comparing the dumped text checks the order of the keys as well as their values.
  EXPECT_EQ(sent[0].args.dump(),
            R"({"amount":0.25,"currency":"USD","parameters":{"network":"emulated","count":2,"none":null},)"
            R"("event":"fb_mobile_purchase","advertiserTracking":false,"dataProcessingOptions":{"options":[],"country":0,"state":0}})");
}

}  // namespace
