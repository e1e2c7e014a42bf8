// The social SDK service over the SDK stand-in: start from the configuration node, the consent
// table, event and purchase forwarding, and what is sent before consent.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SdkServicesTestSupport.h"
#include "engine/log/Debug.h"
#include "kit/sdkservices/facebook/FacebookService.h"
#include "kit/sdkservices/facebook/IFacebookService.h"
#include "kit/sdkservices/firebase/AndroidFirebaseCrashlyticsService.h"
#include "kit/sdkservices/firebase/FirebaseService.h"

namespace {

using SdkServicesTest::ConsentStatus;
using SdkServicesTest::ConsentType;
using Tamrel::Facebook::IFacebookService;

// Tests that need a working SDK patch this node in before Start(). The flags differ on purpose:
// cookie is false while status and xfbml are true, so a service that swapped cookie with a
// neighbouring flag would fail the argument checks below.
constexpr const char* kNode =
    R"({"facebook": {"appId": "4410021", "displayName": "Copter", "clientToken": "c0ffee-secret-token",
        "initializeAutomatically": true, "cookie": false, "status": true, "xfbml": true}})";

class FacebookServiceTest : public SdkServicesTest::SdkServicesFixture {
 protected:
  IFacebookService& Social() { return *Core::GetService<IFacebookService>(); }
  // The consent calls the SDK received, as "call(args)".
  static std::vector<std::string> ConsentCalls() {
    std::vector<std::string> calls;
    // The prefix test keeps calls such as setAutoLogAppEventsEnabled and drops init, logAppEvent
    // and send ("send" differs from "set" at its third letter). Searching backwards from position
    // 0 can match only at the very start, so a "set" later in a name does not count.
    for (const auto& call : Calls("social")) {
      if (call.call.rfind("set", 0) == 0) calls.push_back(call.call + call.args.dump());
    }
    return calls;
  }
};

// Typical use: the service starts the SDK from its node; a frame later the SDK reports that it
// is ready, receives the consents and the app activation, and the service says so.
TEST_F(FacebookServiceTest, StartsFromItsNodeAndAnnouncesTheSdk) {
  Patch(kNode);
  // The analytics answer is known before the SDK runs, so it has to be held until the SDK reports
  // ready in the next frame.
  ASSERT_TRUE(Start(SdkServicesTest::Statuses{{ConsentType::Analytics, ConsentStatus::Granted}}));
  int initialized = 0;
  // Subscribing after Start() is early enough, because readiness is announced in a later frame.
  // The handler captures a local by reference, so the token is kept to remove it before that local
  // goes out of scope.
  const auto token = Social().SdkInitialized() += [&initialized] { ++initialized; };
  EXPECT_FALSE(Social().IsSdkInitialized());
  const auto init = Calls("social", "init");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].args.at("appId"), "4410021");
  EXPECT_EQ(init[0].args.at("cookie"), false);
  EXPECT_EQ(init[0].args.at("xfbml"), true);
  // The node has no key for this value, for the locale or for authResponse, so these three
  // expectations pin the defaults: true, en_US and null.
  EXPECT_EQ(init[0].args.at("frictionlessRequests"), true);
  EXPECT_EQ(init[0].args.at("javascriptSdkLocale"), "en_US");
  EXPECT_TRUE(init[0].args.at("authResponse").is_null());

  Frame();
  EXPECT_TRUE(Social().IsSdkInitialized());
  EXPECT_EQ(initialized, 1);
  EXPECT_FALSE(Social().IsLoggedIn());
  // One answer gives one call. The consent types missing from the start table read as Unknown and
  // must not add calls of their own.
  EXPECT_EQ(ConsentCalls(), std::vector<std::string>{R"(setAutoLogAppEventsEnabled{"enabled":true})"});
  EXPECT_EQ(SentNames("social", "event"), std::vector<std::string>{"fb_mobile_activate_app"});
  Social().SdkInitialized() -= token;

  // The client token is a secret: it reaches neither the call log file nor the engine log.
  std::ifstream file(std::filesystem::path(Engine::Application::persistentDataPath()) / "sdk-calls.jsonl");
  std::stringstream text;
  text << file.rdbuf();
  // This search has to succeed first: on a missing or empty file the search for the token would
  // also find nothing and prove nothing.
  EXPECT_NE(text.str().find("4410021"), std::string::npos);
  EXPECT_EQ(text.str().find("c0ffee-secret-token"), std::string::npos);
}

TEST_F(FacebookServiceTest, AnInvalidNodeLogsBothErrorsAndStillStarts) {
  Patch(R"({"facebook": {"appId": "", "clientToken": ""}})");
  Engine::ScopedLogCapture capture;
  ASSERT_TRUE(Start());
  Frame();
  // Both messages are expected from a single start, so validation must go on after the first empty
  // field. The errors are logged but do not fail the start, and the SDK still becomes ready.
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "FacebookConfigNode :: IsValid :: Facebook Application ID is not set!"));
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "FacebookConfigNode :: IsValid :: Facebook Client Token is not set!"));
  EXPECT_TRUE(Social().IsSdkInitialized());
}

TEST_F(FacebookServiceTest, WithoutAutomaticStartTheSdkWaitsForInitializeSdk) {
  Patch(R"({"facebook": {"appId": "1", "clientToken": "t", "initializeAutomatically": false}})");
  ASSERT_TRUE(Start());
  Frame();
  // The frame before this check gives a delayed start the chance to show itself; without it an
  // init made one frame late would go unnoticed.
  EXPECT_TRUE(Calls("social", "init").empty());
  Social().InitializeSdk();
  Frame();
  Social().InitializeSdk();  // initialized: nothing
  EXPECT_TRUE(Social().IsSdkInitialized());
  // Two InitializeSdk() calls, one before and one after the SDK is ready, leave one init in the
  // log.
  EXPECT_EQ(Calls("social", "init").size(), 1u);
}

// Each consent answer while the SDK runs, and the call it makes (none for an empty text).
TEST_F(FacebookServiceTest, ConsentTable) {
  struct Case {
    ConsentType type;
    ConsentStatus status;
    const char* call;
  };
  // Denied is not treated alike for all types: the two flag setters are called with false, while a
  // denied privacy policy makes no call. Unknown makes no call for any of the three types the
  // service reacts to.
  const std::vector<Case> cases{
      {ConsentType::Analytics, ConsentStatus::Granted, R"(setAutoLogAppEventsEnabled{"enabled":true})"},
      {ConsentType::Analytics, ConsentStatus::Denied, R"(setAutoLogAppEventsEnabled{"enabled":false})"},
      {ConsentType::Analytics, ConsentStatus::Unknown, ""},
      {ConsentType::AdvertisingIdentifier, ConsentStatus::Granted, R"(setAdvertiserTrackingEnabled{"enabled":true})"},
      {ConsentType::AdvertisingIdentifier, ConsentStatus::Denied, R"(setAdvertiserTrackingEnabled{"enabled":false})"},
      {ConsentType::AdvertisingIdentifier, ConsentStatus::Unknown, ""},
      {ConsentType::PrivacyPolicy, ConsentStatus::Granted, R"(setDataProcessingOptions{"options":[],"country":0,"state":0})"},
      {ConsentType::PrivacyPolicy, ConsentStatus::Denied, ""},
      {ConsentType::PrivacyPolicy, ConsentStatus::Unknown, ""},
      {ConsentType::Profiling, ConsentStatus::Granted, ""},
      {ConsentType::Over16YearsOld, ConsentStatus::Denied, ""},
  };
  Patch(kNode);
  ASSERT_TRUE(Start());
  Frame();
  ASSERT_TRUE(Social().IsSdkInitialized());
  EXPECT_TRUE(ConsentCalls().empty());  // nothing answered at start
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Tamrel::Privacy::ToString(c.type)) + " " + Tamrel::Privacy::ToString(c.status));
    // The call log grows through the loop, so the count taken here marks where this row's calls
    // begin. For the third row two calls are already logged, the slice from index 2 is empty, and
    // that is what Unknown expects.
    const std::size_t before = ConsentCalls().size();
    Consent().Answer(c.type, c.status);
    const auto calls = ConsentCalls();
    const std::vector<std::string> made(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end());
    // The first character decides: an empty text starts with the terminating zero and gives an
    // empty expected list, so a row expects either one call or none.
    EXPECT_EQ(made, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }
}

// Answers given before the SDK is ready are read when it is, not applied twice.
TEST_F(FacebookServiceTest, AnswersBeforeTheSdkIsReadyAreAppliedOnceAtCompletion) {
  Patch(kNode);
  ASSERT_TRUE(Start());
  // Answer() stores the status and raises the event at once. The service has to let the event pass
  // while the SDK is not ready and read the stored status later; acting on both would log the call
  // twice.
  Consent().Answer(ConsentType::AdvertisingIdentifier, ConsentStatus::Denied);
  Consent().Answer(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
  EXPECT_TRUE(ConsentCalls().empty());
  Frame();
  EXPECT_EQ(ConsentCalls(), (std::vector<std::string>{R"(setAdvertiserTrackingEnabled{"enabled":false})",
                                                       R"(setDataProcessingOptions{"options":[],"country":0,"state":0})"}));
}

TEST_F(FacebookServiceTest, EventsAndPurchasesAreForwardedAndWaitForAnalyticsConsent) {
  Patch(kNode);
  ASSERT_TRUE(Start());
  Frame();
  Social().LogEvent("level_won");
  Social().LogEvent("coins", 12.5f, {{"source", std::string("boss")}, {"count", std::int32_t{3}}});
  // An empty currency is replaced by USD, as the first expected purchase shows, and the amount
  // keeps its four decimals.
  Social().LogPurchase(0.0125, "");
  Social().LogPurchase(2.0, "EUR", {{"network", std::string("emulated")}});
  // The events are handed to the SDK and appear as log calls, but nothing is sent while analytics
  // consent is still Unknown.
  EXPECT_TRUE(Calls("social", "send").empty());
  const auto purchases = Calls("social", "logPurchase");
  ASSERT_EQ(purchases.size(), 2u);
  EXPECT_EQ(purchases[0].args.dump(), R"({"amount":0.0125,"currency":"USD","parameters":{}})");
  EXPECT_EQ(purchases[1].args.dump(), R"({"amount":2.0,"currency":"EUR","parameters":{"network":"emulated"}})");
  // Index 0 is level_won and index 1 is coins, so the activation event seen among the sent ones is
  // not logged through logAppEvent.
  EXPECT_EQ(Calls("social", "logAppEvent").at(1).args.dump(),
            R"({"event":"coins","valueToSum":12.5,"parameters":{"source":"boss","count":3}})");

  Consent().Answer(ConsentType::Analytics, ConsentStatus::Granted);
  // The answer releases the waiting events in the order they were logged, with the activation from
  // the SDK's start first. Both purchases go out under the same event name.
  EXPECT_EQ(SentNames("social", "event"), (std::vector<std::string>{"fb_mobile_activate_app", "level_won", "coins",
                                                                    "fb_mobile_purchase", "fb_mobile_purchase"}));
}

TEST_F(FacebookServiceTest, AnalyticsDeniedDropsWaitingEvents) {
  Patch(kNode);
  ASSERT_TRUE(Start());
  Frame();
  Social().LogEvent("level_won");
  Consent().Answer(ConsentType::Analytics, ConsentStatus::Denied);
  // One event is logged before the denial and one after it, so the check covers both dropping the
  // queue and refusing new events.
  Social().LogEvent("level_lost");
  EXPECT_TRUE(Calls("social", "send").empty());
}

// Without a consent service the SDK starts and nothing it logs is sent.
TEST_F(FacebookServiceTest, WithoutAConsentServiceNothingIsSent) {
  Patch(kNode);
  Tamrel::RegisterKitSdkServicesClasses();
  // Start() is not used here because it would leave the analytics service registered, and with
  // that service the core does not start without a consent service. The two classes must be
  // removed after the registration that adds them and before Core::Initialize().
  Tamrel::Utility::ReflectionUtility::Unregister(Tamrel::Firebase::FirebaseService::FullName);
  Tamrel::Utility::ReflectionUtility::Unregister(Tamrel::Firebase::Android::AndroidFirebaseCrashlyticsService::FullName);
  std::optional<bool> outcome;
  Core::Initialize([&outcome](bool success) { outcome = success; });
  // Comparing the optional with true fails both when the core reports an error and when the
  // callback has not run.
  ASSERT_EQ(outcome, true);
  Frame();
  ASSERT_TRUE(Social().IsSdkInitialized());
  Social().LogEvent("level_won");
  EXPECT_TRUE(ConsentCalls().empty());
  EXPECT_TRUE(Calls("social", "send").empty());
}

TEST_F(FacebookServiceTest, DeinitializedServiceNoLongerFollowsConsent) {
  Patch(kNode);
  ASSERT_TRUE(Start());
  Frame();
  auto& consent = Consent();
  // Only this service is taken down. The core and the consent service keep running, so the answer
  // below still raises its event; the empty list shows that the service has unsubscribed.
  Core::GetService<Tamrel::Facebook::FacebookService>()->Deinitialize();
  consent.Answer(ConsentType::Analytics, ConsentStatus::Granted);
  EXPECT_TRUE(ConsentCalls().empty());
}

}  // namespace
