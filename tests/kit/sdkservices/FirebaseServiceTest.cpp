// The analytics and crash-report services over the Java-side stand-ins: consent handed over
// when known or when answered, events with parameter bundles, events sent once per
// installation, and the instance identifier from the Java side's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "SdkServicesTestSupport.h"
#include "engine/store/PrefsStore.h"
#include "kit/core/Exceptions.h"
#include "kit/sdkservices/firebase/AndroidFirebase.h"
#include "kit/sdkservices/firebase/FirebaseService.h"
#include "kit/sdkservices/firebase/IFirebaseCrashlyticsService.h"
#include "kit/sdkservices/firebase/IFirebaseService.h"

namespace {

using SdkServicesTest::ConsentStatus;
using SdkServicesTest::ConsentType;
using Tamrel::Firebase::IFirebaseCrashlyticsService;
using Tamrel::Firebase::IFirebaseService;

class FirebaseServiceTest : public SdkServicesTest::SdkServicesFixture {
 protected:
  // Returns the granted values in the order the SDK received them, so one comparison checks the
  // values, their order and that none was repeated.
  static std::vector<bool> ConsentCalls() {
    std::vector<bool> calls;
    for (const auto& call : Calls("analytics", "setConsent")) calls.push_back(call.args.at("granted").get<bool>());
    return calls;
  }
  static std::vector<bool> CollectionCalls() {
    std::vector<bool> calls;
    for (const auto& call : Calls("crash-reports", "setCrashlyticsCollectionEnabled")) calls.push_back(call.args.at("enabled").get<bool>());
    return calls;
  }
};

// Typical use: the core starts analytics and crash reporting after consent; events wait on the
// Java side until the player's analytics answer arrives, then both SDKs get it once.
TEST_F(FirebaseServiceTest, UnknownConsentThenGrantedReachesBothSdksOnceWhenAnswered) {
  ASSERT_TRUE(Start());
  auto* analytics = Core::GetService<IFirebaseService>();
  ASSERT_NE(analytics, nullptr);
  ASSERT_NE(Core::GetService<IFirebaseCrashlyticsService>(), nullptr);
  // Logged while the analytics answer is Unknown, so it must wait. The same event is expected
  // among the sent ones after the grant, which shows that it was kept rather than dropped.
  analytics->LogEvent("level_start");
  Frame();
  EXPECT_TRUE(ConsentCalls().empty());
  EXPECT_TRUE(CollectionCalls().empty());
  EXPECT_TRUE(Calls("analytics", "send").empty());

  Consent().Answer(ConsentType::PrivacyPolicy, ConsentStatus::Granted);  // another type: nothing
  // Answer() raises the event for Unknown as well, so the services have to look at the status and
  // not just at the type. Passing it on as false would show up here as a consent call.
  Consent().Answer(ConsentType::Analytics, ConsentStatus::Unknown);      // no answer: nothing
  EXPECT_TRUE(ConsentCalls().empty());
  Consent().Answer(ConsentType::Analytics, ConsentStatus::Granted);
  EXPECT_EQ(ConsentCalls(), std::vector<bool>{true});
  EXPECT_EQ(CollectionCalls(), std::vector<bool>{true});
  EXPECT_EQ(SentNames("analytics", "name"), std::vector<std::string>{"level_start"});

  // Later answers keep arriving for the rest of the run.
  Consent().Answer(ConsentType::Analytics, ConsentStatus::Denied);
  EXPECT_EQ(ConsentCalls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(CollectionCalls(), (std::vector<bool>{true, false}));
  analytics->LogEvent("level_end");
  // The list still holds just level_start: after the denial level_end is not sent, and the event
  // sent earlier is not sent again.
  EXPECT_EQ(SentNames("analytics", "name"), std::vector<std::string>{"level_start"});
}

// An answer known at start is handed over once the core has started (analytics) or at once
// (crash reporting); no answer waits.
TEST_F(FirebaseServiceTest, ConsentKnownAtStartIsHandedOverOnce) {
  struct Case {
    ConsentStatus atStart;
    std::vector<bool> expected;
  };
  for (const Case& c : {Case{ConsentStatus::Granted, {true}}, Case{ConsentStatus::Denied, {false}}, Case{ConsentStatus::Unknown, {}}}) {
    SCOPED_TRACE(static_cast<int>(c.atStart));
    // The test framework has already run SetUp() once for the whole test, so every case first
    // tears that state down and then builds a new one. The state of the last case is left for the
    // framework's own TearDown().
    TearDown();
    SetUp();
    // The call log may still hold calls from earlier cases, so the counts are taken before the
    // start and that many entries are cut off afterwards. If the granted case left one true
    // behind, the denied case cuts one entry from {true, false} and compares {false}.
    const std::size_t consentBefore = ConsentCalls().size();
    const std::size_t collectionBefore = CollectionCalls().size();
    ASSERT_TRUE(Start(SdkServicesTest::Statuses{{ConsentType::Analytics, c.atStart}}));
    std::vector<bool> consent = ConsentCalls();
    std::vector<bool> collection = CollectionCalls();
    consent.erase(consent.begin(), consent.begin() + static_cast<std::ptrdiff_t>(consentBefore));
    collection.erase(collection.begin(), collection.begin() + static_cast<std::ptrdiff_t>(collectionBefore));
    // No frame passes between Start() and this check, so both services must have handed the answer
    // over by the time the core reports that it has started.
    EXPECT_EQ(consent, c.expected);
    EXPECT_EQ(collection, c.expected);
  }
}

TEST_F(FirebaseServiceTest, ParametersBecomeTypedBundleEntriesInMapOrder) {
  ASSERT_TRUE(Start(SdkServicesTest::Statuses{{ConsentType::Analytics, ConsentStatus::Granted}}));
  // The values cover the different parameter types. 1 << 40 is 1099511627776, too large for 32
  // bits, so it comes through intact only as a long; 1.5 and 0.25 are exact in binary, so their
  // texts carry no rounding digits.
  Core::GetService<IFirebaseService>()->LogEvent(
      "ad_revenue", {{"value", 1.5}, {"count", std::int32_t{3}}, {"note", std::monostate{}}, {"total", std::int64_t{1} << 40},
                     {"ratio", 0.25f}, {"rewarded", true}, {"placement", std::string("menu")}, {"unsigned", std::uint32_t{7}}});
  const auto logged = Calls("analytics", "logEvent");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].args.at("name"), "ad_revenue");
  // The unsigned entry is in neither expected text: it gets no bundle entry, yet the event is
  // still logged and sent. The monostate value does get an entry, a string that is null.
  EXPECT_EQ(logged[0].args.at("types").dump(),
            R"({"value":"double","count":"int","note":"string","total":"long","ratio":"float","rewarded":"boolean","placement":"string"})");
  EXPECT_EQ(logged[0].args.at("parameters").dump(),
            R"({"value":1.5,"count":3,"note":null,"total":1099511627776,"ratio":0.25,"rewarded":true,"placement":"menu"})");
  EXPECT_EQ(SentNames("analytics", "name"), std::vector<std::string>{"ad_revenue"});
}

TEST_F(FirebaseServiceTest, UserIdentityAndPropertiesAreForwarded) {
  ASSERT_TRUE(Start());
  auto* analytics = Core::GetService<IFirebaseService>();
  analytics->SetUserId("player-7");
  analytics->SetUserPropertyString("segment", "whales");
  // Sets consent directly, without the consent service. Start() ran with no answers, so no earlier
  // setConsent call exists and index 0 below is this one.
  analytics->SetConsent(true);
  const auto calls = Calls("analytics");
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.call);
  EXPECT_NE(std::find(names.begin(), names.end(), "setUserId"), names.end());
  EXPECT_EQ(Calls("analytics", "setUserProperty").at(0).args.dump(), R"({"name":"segment","value":"whales"})");
  EXPECT_EQ(Calls("analytics", "setUserId").at(0).args.dump(), R"({"id":"player-7"})");
  EXPECT_EQ(Calls("analytics", "setConsent").at(0).args.dump(), R"({"granted":true})");
}

TEST_F(FirebaseServiceTest, InstanceIdentifierArrivesFromTheJavaSideAndIsStable) {
  ASSERT_TRUE(Start());
  auto* analytics = Core::GetService<IFirebaseService>();
  std::string id;
  // The identifier is delivered on another thread, and AppInstanceId() is empty until then. The
  // loop polls at most 500 times with 10 ms pauses, about 5 seconds, and stops at the first
  // non-empty value; after a timeout the length check below fails with 0 instead of 32.
  for (int i = 0; i < 500 && id.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    id = analytics->AppInstanceId();
  }
  ASSERT_EQ(id.size(), 32u);
  std::ifstream stored(std::filesystem::path(Engine::Application::persistentDataPath()) / "sdk-analytics-instance-id");
  std::string line;
  ASSERT_TRUE(std::getline(stored, line));
  // The file in the persistent folder must hold the same identifier that the service returned.
  EXPECT_EQ(line, id);
}

TEST_F(FirebaseServiceTest, WithoutAnImplementationTheServiceRaisesOnFirstUse) {
  // Created by hand and not by the core, so no implementation has been set up. Construction stands
  // outside the try block because it must succeed; the error belongs to the first call.
  Tamrel::Firebase::FirebaseService service;
  try {
    service.LogEvent("anything");
    FAIL() << "no error";
  } catch (const Tamrel::InvalidOperationException& error) {
    EXPECT_STREQ(error.what(), "No Firebase implementation found.");
  }
}

TEST_F(FirebaseServiceTest, WithoutAConsentServiceTheCoreDoesNotStartAnalytics) {
  // std::nullopt registers no consent service at all. That differs from the default empty table,
  // where the service exists and answers Unknown, and the core does start.
  EXPECT_FALSE(Start(std::nullopt));
  EXPECT_TRUE(ConsentCalls().empty());
}

TEST_F(FirebaseServiceTest, CrashReportsCarryKeysAndWaitForCollection) {
  ASSERT_TRUE(Start());
  auto* crash = Core::GetService<IFirebaseCrashlyticsService>();
  crash->SetCustomKey("level", std::int32_t{4});
  // A string literal is a pointer, which C++ converts to bool in preference to std::string when
  // there is no exact overload. The expected "1.0.0" further down shows that the text arrives as
  // text and not as true.
  crash->SetCustomKey("build", "1.0.0");
  crash->SetCustomKey("volume", 0.5f);
  crash->SetCustomKey("tester", false);
  crash->LogMessage("shop opened");
  crash->SetUserId("player-7");
  crash->LogException(std::runtime_error("price list missing"));
  // The exception is recorded while the analytics answer is Unknown, so its report has to wait
  // together with the keys, the message and the user.
  EXPECT_TRUE(Calls("crash-reports", "send").empty());

  Consent().Answer(ConsentType::Analytics, ConsentStatus::Granted);
  const auto sent = Calls("crash-reports", "send");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args.at("keys").dump(), R"({"level":4,"build":"1.0.0","volume":0.5,"tester":false})");
  EXPECT_EQ(sent[0].args.at("logs").dump(), R"(["shop opened"])");
  EXPECT_EQ(sent[0].args.at("userId"), "player-7");
  // The report text is made of the exception's type name, a colon and its what() text.
  EXPECT_EQ(sent[0].args.at("exception"), "std::runtime_error: price list missing");
}

// One event per installation: the second call and a second run send nothing.
TEST(AndroidFirebaseOnce, SameEventTwiceAcrossRestartsIsSentOnce) {
  EngineTest::TempFolder folder;
  const std::string key = Tamrel::Firebase::Android::AndroidFirebase::TrackedKey("tutorial_done");
  EXPECT_EQ(key, "event_tutorial_done_tracked");
  for (int run = 0; run < 2; ++run) {
    // The runtime lives for one pass of the loop, so its end and the next construction act as an
    // app restart, while the shared folder keeps the stored preferences. The analytics object is
    // declared after it and is therefore destroyed first.
    Engine::Runtime runtime(EngineTest::TestOptions(folder.path()));
    Tamrel::Firebase::Android::AndroidFirebase analytics;
    analytics.LogEventOnce("tutorial_done");
    analytics.LogEventOnce("tutorial_done");
    analytics.LogEventOnce("first_purchase");
    // The marker is 1 in both runs: the first run sets it, and the second finds it and logs
    // nothing more.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(key), 1);
  }
  std::ifstream file(folder.path() / "persistent" / "sdk-calls.jsonl");
  std::map<std::string, int> logged;
  for (std::string line; std::getline(file, line);) {
    const auto call = Engine::SdkCallLog::FromLine(line);
    // Six LogEventOnce() calls in two runs must leave two logEvent lines, one per name. The file
    // is read after both runs, so an event repeated after the restart would raise its count to 2.
    if (call.call == "logEvent") ++logged[call.args.at("name").get<std::string>()];
  }
  EXPECT_EQ(logged, (std::map<std::string, int>{{"first_purchase", 1}, {"tutorial_done", 1}}));
}

}  // namespace
