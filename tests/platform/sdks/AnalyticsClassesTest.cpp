// The Java side of analytics and crash reporting on the desktop, called through the bridge:
// typed bundles, consent gates for events and reports, and the instance identifier reported to
// the listener on the Java side's thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "EngineTestSupport.h"
#include "android/AnalyticsClasses.h"
#include "android/AndroidJava.h"
#include "sdks/SdkCallLog.h"

namespace {

using Android::AndroidJavaClass;
using Android::AndroidJavaObject;

// Calls the Java-side analytics and crash-report classes by name through the bridge and reads the
// outcome from the engine's call log. Sent picks out the "send" entries, which stand for what
// passed the consent gate, and both gate tests run the same table of answers, each case in an
// engine of its own. The identifier tests instead hand over a Listener and block until its
// callback has come in on the other thread.
constexpr std::string_view kAnalytics = "com.vantorq.sdk.firebase.core.Analytics";
constexpr std::string_view kCrashReports = "com.vantorq.sdk.firebase.FCrashlytics";

// Collects one argument of each "send" entry in log order. A missing argument makes at() throw, so
// a malformed entry fails the test instead of passing as an empty name.
std::vector<std::string> Sent(std::string_view sdk, std::string_view member) {
  std::vector<std::string> names;
  for (const auto& call : Engine::SdkCallLog::Current()->Calls(sdk, "send")) names.push_back(call.args.at(member).get<std::string>());
  return names;
}

// A fresh engine per test or case: the Java side's state belongs to the running engine.
struct FreshEngine {
  // The folder must be declared before the runtime: the runtime's initializer reads its path, and
  // members are destroyed in reverse, so the runtime ends first.
  EngineTest::TempFolder folder;
  Engine::Runtime runtime{EngineTest::TestOptions(folder.path())};
};

TEST(AndroidBundle, KeepsTypedValuesInFirstInsertionOrder) {
  FreshEngine engine;
  const AndroidJavaObject bundle("android.os.Bundle");
  bundle.Call("putDouble", "value", 1.5);
  bundle.Call("putInt", "count", 3);
  bundle.Call("putString", "note", nullptr);
  // 1 << 40 is 1099511627776, too large for 32 bits, so a long cut down to an int would show in
  // the dump.
  bundle.Call("putLong", "total", 1LL << 40);
  bundle.Call("putFloat", "ratio", 0.5f);
  bundle.Call("putBoolean", "rewarded", true);
  // The key was first put as the double 1.5. Both value and type change, the key keeps its first
  // position and the size stays at six.
  bundle.Call("putInt", "value", 2);  // replaced in place
  EXPECT_EQ(bundle.Call<int>("size"), 6);
  EXPECT_TRUE(bundle.Call<bool>("containsKey", "note"));
  EXPECT_EQ(bundle.Call<int>("get", "value"), 2);
  // Text for an int parameter throws before anything is stored; the dump below still has count at
  // 3.
  EXPECT_THROW(bundle.Call("putInt", "count", "three"), Android::AndroidJavaException);

  AndroidJavaClass(kAnalytics).CallStatic("logEvent", "bundle_check", bundle);
  const auto logged = Engine::SdkCallLog::Current()->Calls("analytics", "logEvent").at(0).args;
  // The dumped text is compared, which makes the order of the keys part of the check.
  EXPECT_EQ(logged.at("parameters").dump(), R"({"value":2,"count":3,"note":null,"total":1099511627776,"ratio":0.5,"rewarded":true})");
  EXPECT_EQ(logged.at("types").dump(), R"({"value":"int","count":"int","note":"string","total":"long","ratio":"float","rewarded":"boolean"})");
}

struct GateCase {
  const char* name;
  std::vector<bool> answers;  // given after "before" is logged
  std::vector<std::string> sent;
};

// An answer settles only what is waiting at that moment. In "denied then granted" the false drops
// "before", and the later true does not bring it back, so only "after" is sent.
const std::vector<GateCase> kGateCases{
    {"no answer", {}, {}},
    {"granted", {true}, {"before", "after"}},
    {"denied", {false}, {}},
    {"denied then granted", {false, true}, {"after"}},
    {"granted then denied", {true, false}, {"before"}},
};

// Events logged while consent is open wait; the answer sends or drops them, and later events
// follow the last answer.
TEST(AndroidAnalytics, EventsLeaveOnlyAfterConsent) {
  for (const GateCase& c : kGateCases) {
    SCOPED_TRACE(c.name);
    FreshEngine engine;
    const AndroidJavaClass analytics(kAnalytics);
    analytics.CallStatic("setUserProperty", "segment", "whales");
    analytics.CallStatic("logEvent", "before");
    // With no answers the loop does nothing, both events go on waiting and the expected list is
    // empty.
    for (const bool answer : c.answers) analytics.CallStatic("setConsent", answer);
    analytics.CallStatic("logEvent", "after");
    EXPECT_EQ(Sent("analytics", "name"), c.sent);
    // The property was set before any answer, so it must travel with the event that waited as well
    // as with the later one. Cases that send nothing skip this loop.
    for (const auto& call : Engine::SdkCallLog::Current()->Calls("analytics", "send"))
      EXPECT_EQ(call.args.at("userProperties").dump(), R"({"segment":"whales"})");
  }
}

// The same gate for handled errors, with collection enabled or disabled.
TEST(AndroidCrashReports, HandledErrorsLeaveOnlyWithCollectionEnabled) {
  // The switch for collection plays the part of setConsent: in "granted then denied" the true
  // releases "before" and the false then holds back "after".
  for (const GateCase& c : kGateCases) {
    SCOPED_TRACE(c.name);
    FreshEngine engine;
    const AndroidJavaClass crash(kCrashReports);
    crash.CallStatic("setCustomKey", "level", 4);
    crash.CallStatic("logMessage", "shop opened");
    crash.CallStatic("logException", "before");
    for (const bool answer : c.answers) crash.CallStatic("setCrashlyticsCollectionEnabled", answer);
    crash.CallStatic("logException", "after");
    EXPECT_EQ(Sent("crash-reports", "exception"), c.sent);
  }
}

TEST(AndroidCrashReports, KeysTakeTextNumbersAndFlagsOnly) {
  FreshEngine engine;
  const AndroidJavaClass crash(kCrashReports);
  crash.CallStatic("setCustomKey", "build", "1.0.0");
  crash.CallStatic("setCustomKey", "volume", 0.5f);
  crash.CallStatic("setCustomKey", "tester", false);
  EXPECT_THROW(crash.CallStatic("setCustomKey", "empty", nullptr), Android::AndroidJavaException);
  EXPECT_THROW(crash.CallStatic("setCustomKey", "missing"), Android::AndroidJavaException);
  // Three accepted keys, three entries: neither the null value nor the call without a value left a
  // trace in the log.
  EXPECT_EQ(Engine::SdkCallLog::Current()->Calls("crash-reports", "setCustomKey").size(), 3u);
}

// Records the identifier and the thread it came on.
class Listener final : public Android::AndroidJavaProxy {
 public:
  Listener() : AndroidJavaProxy(std::string(Android::kAnalyticsListenerInterface)) {}
  Android::JavaValue Invoke(const std::string& methodName, Android::JavaArgs args) override {
    // Other method names go to the base proxy, so this class answers for one callback only.
    if (methodName != "AppInstanceIdReceived") return AndroidJavaProxy::Invoke(methodName, args);
    std::lock_guard lock(mutex_);
    ids_.push_back(Android::Arg<std::string>(args, 0));
    onJavaThread_ = Android::JavaThread::IsCurrent();
    arrived_.notify_all();
    return {};
  }
  // Returns a copy once count identifiers are in or ten seconds have passed, so the caller must
  // check the size before indexing. A callback that came before the wait is not missed, because
  // the predicate is tested first.
  std::vector<std::string> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return ids_.size() >= count; });
    return ids_;
  }
  bool onJavaThread() {
    std::lock_guard lock(mutex_);
    return onJavaThread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> ids_;
  bool onJavaThread_ = false;
};

TEST(AndroidAnalytics, InstanceIdentifierReachesTheListenerAndStaysForTheInstallation) {
  EngineTest::TempFolder folder;
  std::vector<std::string> ids;
  // Each pass builds and destroys its own runtime on the same folder, so the second can only
  // repeat the identifier by finding it in what the first one left there.
  for (int run = 0; run < 2; ++run) {
    Engine::Runtime runtime(EngineTest::TestOptions(folder.path()));
    const auto instance = AndroidJavaClass(kAnalytics).CallStatic<AndroidJavaObject>("getInstance");
    auto listener = std::make_shared<Listener>();
    instance.Call("setEngineProxyListener", listener);
    instance.Call("getAppInstanceId");
    const auto received = listener->WaitFor(1);
    // A timed-out wait gives an empty list; the assertion ends the test before received[0] is
    // read.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(listener->onJavaThread());
    ids.push_back(received[0]);
  }
  EXPECT_EQ(ids[0].size(), 32u);
  EXPECT_EQ(ids[0], ids[1]);
}

TEST(AndroidAnalytics, ADamagedIdentifierFileGetsANewIdentifier) {
  EngineTest::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "persistent");
  // The temporary stream closes at the end of this statement, so the bad content is on disk before
  // the runtime starts.
  std::ofstream(folder.path() / "persistent" / std::string(Android::kAnalyticsInstanceIdFile)) << "../../not-an-id\n";
  Engine::Runtime runtime(EngineTest::TestOptions(folder.path()));
  const auto instance = AndroidJavaClass(kAnalytics).CallStatic<AndroidJavaObject>("getInstance");
  auto listener = std::make_shared<Listener>();
  instance.Call("setEngineProxyListener", listener);
  instance.Call("getAppInstanceId");
  const auto received = listener->WaitFor(1);
  ASSERT_EQ(received.size(), 1u);
  // No character outside the lower-case hexadecimal digits, which also rules out the dots and
  // slashes of the damaged content.
  EXPECT_EQ(received[0].find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(received[0].size(), 32u);
}

}  // namespace
