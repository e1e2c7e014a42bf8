// The core's remote-configuration hook against the real server emulator and the real Java-side
// wrapper: the core patch is applied, stored and back after a restart; bad patches, failed,
// slow and dropped fetches change nothing and always release the core.
#include <gtest/gtest.h>

#include <thread>

#include "BackendFixture.h"
#include "EngineTestSupport.h"
#include "LoopbackServer.h"
#include "android/appservices/RemoteConfigWrapper.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "kit/core/Exceptions.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/remoteconfig/FirebaseRemoteConfigHandler.h"
#include "kit/remoteconfig/FirebaseRemoteConfigService.h"
#include "kit/remoteconfig/FirebaseRemoteConfigWrapper.h"
#include "kit/remoteconfig/KitRemoteConfigRegistration.h"

namespace {

using Tamrel::Firebase::FirebaseRemoteConfigHandler;
using Tamrel::Firebase::FirebaseRemoteConfigWrapper;

// Runs the hook from its start to the release of the core, with fetches going over HTTP to a local
// server. Frames are run until the release callback has come, then a test compares the live value
// at this path, the milestone lines and the value found by loading the configuration anew. The
// shipped value is 6 and the served patch sets 7, so one number tells whether a patch took effect.
// Configuration, wrapper instance and Java-side options are shared by the whole process, so SetUp
// prepares them and TearDown resets them.
constexpr std::string_view TypeFilter = "LoggerConfiguratorConfigNode/releaseBuildFilterSettings/typeFilter";
// Optimised builds log by the shipped release filter, which drops info lines.
constexpr bool kInfoLogged =
#ifdef NDEBUG
    false;
#else
    true;
#endif

class FirebaseRemoteConfigHandlerTest : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    Tamrel::Engine::Application::CacheRuntimeValues();  // the persistent folder, as the start-up hook does
    Tamrel::Utility::ReflectionUtility::Clear();
    Tamrel::RegisterServiceContracts();
    Tamrel::RegisterKitRemoteConfigClasses();
    // Drops an instance left from an earlier test, so the next lookup creates one from the classes
    // registered above.
    FirebaseRemoteConfigWrapper::Release();
    Core::CoreInitializer().ResetConfig();
    // Patch writes into the core's configuration, so the local one has to be loaded before the
    // first patch below.
    Core::CoreInitializer().InitializeLocalConfig();
    Patch(R"({"servicesFacade": {"remoteConfigHandlerTypeName": ""}})");
    SetServer(backend.Url("/remote-config/com.vantorq.copter"));
    milestones = Engine::Milestones::Listen([this](const Engine::Milestone& m) {
      if (m.subsystem != "remote-config") return;
      // Milestones can be written on the Java-side thread while the test reads the list, so
      // Written takes the same mutex.
      const std::lock_guard lock(mutex);
      written.push_back(m.text);
    });
  }
  void TearDown() override {
    // Goes first because the listener captures this fixture and could otherwise still write during
    // the teardown.
    Engine::Milestones::Unlisten(milestones);
    FirebaseRemoteConfigWrapper::Release();
    // Replaces this test's server address and timeout with default options, so they do not leak
    // into the next test.
    Android::RemoteConfigWrapper::Configure({});
    // Only a test that ran Core::Initialize has a started core to shut down.
    if (Core::IsInitialized()) Core::ShutDown(true);
    Core::CoreInitializer().ResetConfig();
    Tamrel::Utility::ReflectionUtility::Clear();
  }

  // Changes the live configuration directly, bypassing the hook and its patch check. The text must
  // be valid JSON because the parsed tree is dereferenced at once.
  static void Patch(std::string_view json) { Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(json)); }
  static void SetServer(std::string url, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    Android::RemoteConfigWrapper::Configure({std::move(url), timeout});
  }
  // A path that is not there yields a text no setting here uses, so a lost node shows as a
  // mismatch rather than a crash.
  static std::string Live(std::string_view path) {
    const auto property = Core::Config()->FindProperty(path);
    return property ? property->Value() : "<absent>";
  }
  // The value after a restart: the shipped configuration with whatever patch was stored.
  static std::string AfterRestart(std::string_view path) {
    const auto property = Tamrel::Config::ConfigTools::LoadConfig(true)->FindProperty(path);
    return property ? property->Value() : "<absent>";
  }
  // Runs frames until `done` or a bound of frames (a hang, not a timing check).
  template <class F>
  bool RunUntil(F done) {
    // The sleep gives the server and Java-side threads time to work. 5000 rounds of at least 2 ms
    // mean that a hang is given up after ten seconds or more.
    for (int i = 0; i < 5000 && !done(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more, since the last frame may have been the one that met the condition.
    return done();
  }
  // Starts the hook and runs until it releases the core; the number of releases.
  int RunHook(FirebaseRemoteConfigHandler& handler) {
    // The callback refers to this local, so a release has to come before the method returns.
    int released = 0;
    handler.Initialize([&released] { ++released; });
    const auto isReleased = [&released] { return released > 0; };
    // EXPECT rather than ASSERT, which cannot be used in a method returning a value. After a hang
    // the method returns 0, and the callers' comparison with 1 fails as well.
    EXPECT_TRUE(RunUntil(isReleased));
    // A few frames more, so a second release would be counted and seen by the caller.
    Frames(3);
    return released;
  }
  std::vector<std::string> Written() {
    const std::lock_guard lock(mutex);
    // Takes the lines and leaves the list empty, so a later call returns only what was written
    // since.
    return std::exchange(written, {});
  }

  static Backend::ServerOptions Served() {
    Backend::ServerOptions options;
    options.dataDir = COPTER_BACKEND_DATA_DIR;
    return options;
  }

  BackendTest::RunningBackend backend{Served()};
  Engine::ScopedLogCapture logs;
  std::mutex mutex;
  std::vector<std::string> written;
  int milestones = 0;
};

TEST_F(FirebaseRemoteConfigHandlerTest, WaitingHookAppliesAndStoresTheCorePatch) {
  Patch(R"({"servicesFacade": {"waitForRemoteConfig": true}})");
  // Fixes the starting value; without it a 7 below would not prove that the patch did anything.
  ASSERT_EQ(Live(TypeFilter), "6");
  FirebaseRemoteConfigHandler handler;
  EXPECT_TRUE(handler.IsAwaitable());
  EXPECT_EQ(RunHook(handler), 1);
  EXPECT_EQ(Live(TypeFilter), "7");
  EXPECT_EQ(Written(), (std::vector<std::string>{"fetch started", "activated with 17 parameters", "patch applied"}));
  if (kInfoLogged) {
    EXPECT_TRUE(logs->Contains("Waiting for config."));
    EXPECT_TRUE(logs->Contains("Core Config patched with remote diff from Firebase Remote Config."));
  }
  // Read from a newly loaded configuration, so 7 here shows that the patch was stored and not only
  // applied in memory.
  EXPECT_EQ(AfterRestart(TypeFilter), "7");
}

TEST_F(FirebaseRemoteConfigHandlerTest, NotWaitingFetchesOnceTheCoreHasStarted) {
  FirebaseRemoteConfigWrapper::FirebaseRemoteConfig().Initialize();  // as the service does
  FirebaseRemoteConfigHandler handler;
  int released = 0;
  handler.Initialize([&released] { ++released; });
  // Without the waiting setting the hook holds its fetch back until the core has started; these
  // frames show that nothing goes out earlier.
  Frames(3);
  EXPECT_TRUE(Written().empty());
  // Announces a successful start without running one. The fetch begins inside this call, so its
  // milestone is checked without another frame.
  Core::InitializationSucceeded();
  EXPECT_EQ(Written(), std::vector<std::string>{"fetch started"});
  const auto isReleased = [&released] { return released > 0; };
  ASSERT_TRUE(RunUntil(isReleased));
  EXPECT_EQ(Live(TypeFilter), "7");

  // With the core already started, the fetch starts at once. (The service itself needs the
  // analytics service, which this test does not have.)
  Tamrel::Utility::ReflectionUtility::Unregister(Tamrel::Firebase::FirebaseRemoteConfigService::FullName);
  std::optional<bool> started;
  // This time the core is really started, because the second hook has to find it initialized.
  Core::Initialize([&started](bool success) { started = success; });
  const auto coreStarted = [&started] { return started.has_value(); };
  ASSERT_TRUE(RunUntil(coreStarted));
  ASSERT_TRUE(Core::IsInitialized());
  // Discards the lines of the first hook, so the next reading belongs to the second one.
  Written();
  FirebaseRemoteConfigHandler second;
  second.Initialize([] {});
  // The answer (from the cache, on the Java-side thread) may already have come as well.
  const auto written = Written();
  ASSERT_FALSE(written.empty());
  // Only the first line is compared, as the number of lines depends on how fast the answer came.
  EXPECT_EQ(written.front(), "fetch started");
  // Ends the hook while its fetch may still be running, before the handler goes out of scope.
  second.Deinitialize({});
}

TEST_F(FirebaseRemoteConfigHandlerTest, BadPatchesChangeNothingAndNeverReachTheNextStart) {
  Patch(R"({"servicesFacade": {"waitForRemoteConfig": true}})");
  NetTest::LoopbackServer server;
  struct Case {
    const char* path;
    const char* patch;
    const char* why;
  };
  const Case cases[] = {
      {"/not-json", "{\"LoggerConfiguratorConfigNode\": ", "patch rejected: the patch is not valid JSON"},
      {"/list", "[1, 2]", "patch rejected: the patch is not a JSON object"},
      {"/flat", R"({"LoggerConfiguratorConfigNode": "flat"})", "patch rejected: LoggerConfiguratorConfigNode must be settings, not a text"},
      {"/wrong-kind", R"({"LoggerConfiguratorConfigNode": {"releaseBuildFilterSettings": {"typeFilter": "seven"}}})",
       "patch rejected: LoggerConfiguratorConfigNode/releaseBuildFilterSettings/typeFilter must be a number, not a text"},
  };
  for (const Case& c : cases) {
    // The patch travels as a string inside a valid JSON object, with dump doing the escaping. So
    // even the broken patch arrives whole, the fetch succeeds with 2 parameters and only the patch
    // itself is refused.
    server.server().Get(c.path, [patch = std::string(c.patch)](const httplib::Request&, httplib::Response& res) {
      res.set_content(nlohmann::json{{"CORE_CONFIG_DIFF", patch}, {"OTHER", "1"}}.dump(), "application/json");
    });
  }
  server.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Makes the next lookup create a new bridge, so no map from the previous case is left when the
    // address changes.
    FirebaseRemoteConfigWrapper::Release();
    SetServer("http://127.0.0.1:" + std::to_string(server.port()) + c.path);
    FirebaseRemoteConfigHandler handler;
    EXPECT_EQ(RunHook(handler), 1);
    EXPECT_EQ(Written(), (std::vector<std::string>{"fetch started", "activated with 2 parameters", c.why}));
    EXPECT_EQ(Live(TypeFilter), "6");
    // The log is not cleared between cases, so this covers the earlier ones too.
    EXPECT_FALSE(logs->Contains("Core Config patched with remote diff from Firebase Remote Config."));
    // A refused patch must not be stored either: the newly loaded configuration still has 6, and
    // no patch id is remembered.
    EXPECT_EQ(AfterRestart(TypeFilter), "6");
    EXPECT_EQ(Engine::PlayerPrefs::GetString(Tamrel::Config::ConfigTools::LastPatchIdKey), "");
    // Gives the next case a fresh configuration. The reset also drops the settings patched in
    // before, so the waiting setting has to be written again.
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    Patch(R"({"servicesFacade": {"remoteConfigHandlerTypeName": "", "waitForRemoteConfig": true}})");
  }
}

TEST_F(FirebaseRemoteConfigHandlerTest, EmptyOrMissingPatchEntryLeavesTheConfigurationAlone) {
  Patch(R"({"servicesFacade": {"waitForRemoteConfig": true}})");
  NetTest::LoopbackServer server;
  server.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"CORE_CONFIG_DIFF": ""})", "application/json");
  });
  server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"TESTER_GUI_ON": "TRUE"})", "application/json");
  });
  server.Start();
  // An entry with empty text counts as applied: it logs the success line but writes neither a
  // "patch applied" nor a "patch rejected" milestone. It does not get as far as the patch check,
  // which would refuse an empty text as invalid JSON. The info field marks the line that optimised
  // builds leave out.
  const struct {
    const char* path;
    const char* line;
    bool info;
  } cases[] = {
      {"/empty", "Core Config patched with remote diff from Firebase Remote Config.", true},
      {"/missing", "Cannot apply remote diff from Firebase Remote Config. No Core Config diff with key: CORE_CONFIG_DIFF", false},
  };
  for (const auto& [path, line, info] : cases) {
    SCOPED_TRACE(path);
    FirebaseRemoteConfigWrapper::Release();
    // Makes sure the line looked for comes from this case.
    logs->Clear();
    SetServer("http://127.0.0.1:" + std::to_string(server.port()) + path);
    FirebaseRemoteConfigHandler handler;
    EXPECT_EQ(RunHook(handler), 1);
    if (kInfoLogged || !info) {
      EXPECT_TRUE(logs->Contains(line));
    }
    EXPECT_EQ(Written(), (std::vector<std::string>{"fetch started", "activated with 1 parameters"}));
    EXPECT_EQ(Live(TypeFilter), "6");
  }
}

TEST_F(FirebaseRemoteConfigHandlerTest, FailedSlowAndDroppedFetchesReleaseTheCoreUnchanged) {
  Patch(R"({"servicesFacade": {"waitForRemoteConfig": true}})");
  // Three ways to fail: an error status, an answer later than the client waits, and a connection
  // cut after 40 bytes of the answer.
  const char* faults[] = {
      R"({"route": "/remote-config/", "status": 500})",
      R"({"route": "/remote-config/", "delayMs": 3000})",
      R"({"route": "/remote-config/", "dropAfterBytes": 40})",
  };
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    FirebaseRemoteConfigWrapper::Release();
    logs->Clear();
    // Has to succeed before the fetch; without the fault the served patch would be applied and the
    // case would test nothing.
    ASSERT_EQ(backend.Post("/faults", fault).statusCode, 200);
    // 500 ms is well below the 3000 ms delay, so the slow case ends by timeout and not by a late
    // success.
    SetServer(backend.Url("/remote-config/com.vantorq.copter"), std::chrono::milliseconds(500));
    FirebaseRemoteConfigHandler handler;
    // The failure has to release the core as well, exactly once; a waiting core would otherwise
    // stay blocked.
    EXPECT_EQ(RunHook(handler), 1);
    EXPECT_EQ(Written(), (std::vector<std::string>{"fetch started", "fetch failed"}));
    EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "Downloading Firebase Remote Config failed."));
    EXPECT_EQ(Live(TypeFilter), "6");
  }
}

TEST_F(FirebaseRemoteConfigHandlerTest, EmptyPatchKeyThrowsWhenWaitingAndWarnsOtherwise) {
  Patch(R"({"core_firebaseRemoteConfig": {"coreDiffKey": ""}})");
  FirebaseRemoteConfigHandler handler;
  int released = 0;
  handler.Initialize([&released] { ++released; });
  // No frame has run yet: with no key to look for, the hook warns and releases the core inside
  // Initialize.
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(logs->Contains(Engine::LogType::Warning, "Core remote config key is empty in Firebase Remote Config Config Node."));

  Patch(R"({"servicesFacade": {"waitForRemoteConfig": true}})");
  // The exception comes before the callback, so the count stays at 1. In neither mode does a fetch
  // begin.
  EXPECT_THROW(handler.Initialize([&released] { ++released; }), Tamrel::InvalidOperationException);
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(Written().empty());
}

}  // namespace
