// The core with its collaborators: remote hooks, the state and UI services behind RequestBack,
// a service that reports through an engine task from a worker, and an unfit core class.
#include <gtest/gtest.h>

#include <thread>

#include "EngineTestSupport.h"
#include "ServicesTestSupport.h"
#include "engine/async/Task.h"
#include "kit/core/Exceptions.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/Diagnostics.h"

namespace {

using ServicesTest::Journal;
using Tamrel::Utility::ReflectionUtility;
using Tamrel::Utility::TypeInfo;
using Names = std::vector<std::string>;

// Builds the interface list a service class is registered with: the interface that identifies it
// first, then the two contracts shared by core services. For IUIService the result is {IUIService,
// ICoreService, ICoreServiceBase}.
Names CoreContracts(std::string_view identifying) {
  Names names;
  names.reserve(3);
  names.emplace_back(identifying);
  names.emplace_back(Tamrel::ServiceNames::ICoreService);
  names.emplace_back(Tamrel::ServiceNames::ICoreServiceBase);
  return names;
}

// Sets requiredServices to a default-constructed attribute, so the declaration is present and
// names no service, instead of being left unset. The name must match the one used in configuration
// patches and in Unregister.
template <class T>
void RegisterClass(const std::string& name, Names interfaces) {
  auto info = TypeInfo::Of(name, std::move(interfaces));
  info.declarations.requiredServices = Tamrel::RequiredServicesAttribute{};
  ReflectionUtility::RegisterClass<T>(std::move(info));
}

class AwaitableHook final : public Tamrel::Initialization::IRemoteConfigHandler {
 public:
  // Static because the core creates the hook from its registered class and the test holds no
  // pointer to it. Initialize overwrites the value on each start, so an empty function here after
  // a start means the core passed no callback.
  static inline std::function<void()> pending;
  bool IsAwaitable() const override { return true; }
  void Initialize(std::function<void()> configDownloaded) override {
    Journal().push_back("hook.init");
    pending = std::move(configDownloaded);
  }
  // Calls back at once, so the hook never holds up the teardown that waits for it.
  void Deinitialize(std::function<void()> callback) override {
    Journal().push_back("hook.deinit");
    callback();
  }
};

// The two window types differ only in IBackRequestHandler, which is what decides whether a focused
// window receives the back request or is passed over.
struct BackWindow final : Tamrel::Utility::ReflectedObject, Tamrel::IBackRequestHandler {
  void ProcessBackRequest() override { Journal().push_back("window.back"); }
};
struct PlainWindow final : Tamrel::Utility::ReflectedObject {};

class TestUI final : public Tamrel::CoreService, public virtual Tamrel::UI::IUIService {
 public:
  // A non-owning pointer, static so that a test can set it without reaching the service object. It
  // points at windows local to a test body, so it has to be cleared before the next test.
  static inline Tamrel::Utility::ReflectedObject* focused = nullptr;
  std::string FullTypeName() const override { return "T.UI"; }
  Tamrel::Utility::ReflectedObject* GetCurrentFocusedWindow() override { return focused; }
  void HideCurrentFocusedWindow() override { Journal().push_back("ui.hide"); }

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};

class TestStates final : public Tamrel::CoreService, public virtual Tamrel::States::IStateService {
 public:
  std::string FullTypeName() const override { return "T.States"; }
  void StartUp() override { Journal().push_back("states.startup"); }
  // Teardown continues through next, so it must be called; the journal entry is written first to
  // keep the recorded order right.
  void ShutDown(std::function<void()> next) override {
    Journal().push_back("states.shutdown");
    next();
  }
  void ProcessBackRequest() override { Journal().push_back("states.back"); }

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};

// Finishes its start when a worker thread completes the task it awaits.
class WorkerService final : public Tamrel::AsyncCoreService {
 public:
  using Tamrel::AsyncCoreService::Deinitialize;
  using Tamrel::AsyncCoreService::Initialize;
  // Set by the constructor, because the core builds the service by reflection. It does not own the
  // object, so it can be used only while the core still holds the service.
  static inline WorkerService* last = nullptr;
  WorkerService() { last = this; }
  // The thread uses source_ through this, so it has to end before the members are destroyed.
  // Destroying a std::thread that is still joinable would terminate the process, while joining one
  // already joined by JoinWorker would throw, hence the check.
  ~WorkerService() override {
    if (worker_.joinable()) worker_.join();
  }
  std::string FullTypeName() const override { return "T.Worker"; }
  // Call it once, after Initialize has started the thread; std::thread::join throws when there is
  // nothing to join.
  void JoinWorker() { worker_.join(); }

 protected:
  // The coroutine is started before the thread, so it is already waiting on the task when the
  // worker sets the result. This way the test exercises a real resumption, not a task that was
  // complete from the beginning.
  void Initialize(std::function<void(bool)> callback) override {
    running_ = Await(source_.GetTask(), std::move(callback));
    worker_ = std::thread([this] { source_.SetResult(true); });
  }
  void Deinitialize(std::function<void()> callback) override { callback(); }

 private:
  // Static, with parameters taken by value, so the coroutine frame holds its own task and
  // callback. References to the caller's arguments would dangle once Initialize returns while the
  // coroutine is suspended.
  static ::Engine::Task<void> Await(::Engine::Task<bool> task, std::function<void(bool)> callback) {
    const bool ok = co_await task;
    callback(ok);
  }
  ::Engine::TaskCompletionSource<bool> source_;
  ::Engine::Task<void> running_;
  std::thread worker_;
};

// Hands out one remote value: the core patch under "corePatch".
class TestPlugins final : public Tamrel::CoreService, public virtual Tamrel::Plugins::IPluginsService {
 public:
  static inline std::vector<std::string> tracked;
  std::string FullTypeName() const override { return "T.Plugins"; }
  ::Engine::Event<>& Initialized() override { return initialized_; }
  ::Engine::Event<>& NewConfigDownloaded() override { return downloaded_; }
  // A key other than "corePatch" gets the caller's default back, so the core patch is the only
  // remote setting that can change anything in these tests.
  std::string GetRemoteConfigValue(std::string_view key, std::string_view defaultValue) override {
    return key == "corePatch" ? R"({"diagnostics": {"throwExceptions": false}})" : std::string(defaultValue);
  }
  void LogTrackingEvent(std::string_view eventName) override { tracked.emplace_back(eventName); }

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}

 private:
  ::Engine::Event<> initialized_;
  ::Engine::Event<> downloaded_;
};

class CoreCollaboratorsTest : public EngineTest::EngineFixture {
 protected:
  // The order matters: the registry is emptied before the contracts go in, and the configuration
  // is loaded before Patch, which updates the loaded tree.
  void SetUp() override {
    Journal().clear();
    ReflectionUtility::Clear();
    Tamrel::RegisterServiceContracts();
    ReflectionUtility::RegisterInterface(TypeInfo::Of("Tamrel.Initialization.IRemoteConfigHandler"));
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    Patch(R"({"servicesFacade": {"remoteConfigHandlerTypeName": ""}})");
  }
  // The core is shut down while its classes are still registered and the test statics are still
  // set. The statics outlive a test, so they are reset here; otherwise the next test could see a
  // window that no longer exists or an old callback.
  void TearDown() override {
    if (Core::IsInitialized()) Core::ShutDown(true);
    Core::CoreInitializer().ResetConfig();
    ReflectionUtility::Clear();
    TestUI::focused = nullptr;
    AwaitableHook::pending = {};
  }
  // Needs a loaded configuration and valid JSON, since both pointers are dereferenced without a
  // check.
  static void Patch(std::string_view json) { Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(json)); }
};

TEST_F(CoreCollaboratorsTest, AwaitableRemoteHookHoldsServicesBackOnlyWhenAskedTo) {
  ReflectionUtility::RegisterClass<AwaitableHook>(TypeInfo::Of("T.Hook", {"Tamrel.Initialization.IRemoteConfigHandler"}));
  ServicesTest::RegisterService({"T.A", {}, Names{}});
  for (const bool wait : {true, false}) {
    SCOPED_TRACE(wait ? "waits" : "does not wait");
    // Each pass starts from a newly loaded configuration, so the flag set in the first pass cannot
    // carry over into the second.
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    Patch(wait ? R"({"servicesFacade": {"remoteConfigHandlerTypeName": "T.Hook", "waitForRemoteConfig": true}})"
               : R"({"servicesFacade": {"remoteConfigHandlerTypeName": "T.Hook", "waitForRemoteConfig": false}})");
    Journal().clear();
    std::optional<bool> outcome;
    Core::Initialize([&](bool success) { outcome = success; });
    ASSERT_NE(Core::RemoteConfigHandler(), nullptr);
    if (wait) {
      EXPECT_TRUE(Core::IsInitializing());
      EXPECT_EQ(Journal(), Names{"hook.init"});
      ASSERT_TRUE(AwaitableHook::pending);
      // Plays the part of a finished download. The rest of the start runs inside this call, so the
      // outcome and the "init:T.A" entry can be checked right after it.
      AwaitableHook::pending();
    } else {
      // The first pass left a callable function in pending, so finding it empty shows that this
      // start really handed over an empty one.
      EXPECT_FALSE(AwaitableHook::pending) << "called without a callback";
    }
    EXPECT_EQ(outcome, true);
    EXPECT_EQ(Journal(), (Names{"hook.init", "init:T.A"}));
    Core::ShutDown(true);
    // The hook is torn down after the services, so its entry closes the journal.
    EXPECT_EQ(Journal().back(), "hook.deinit");
    EXPECT_EQ(Core::RemoteConfigHandler(), nullptr);
  }
}

// Checks the order of preference: a focused window that handles back requests, then the state
// service, then hiding the window through the UI service, and finally nothing. A plain window with
// both services gives "states.back"; without the state service it gives "ui.hide".
TEST_F(CoreCollaboratorsTest, RequestBackGoesToTheFirstHandlerThatExists) {
  struct Case {
    const char* what;
    bool ui;
    bool states;
    Tamrel::Utility::ReflectedObject* window;
    Names handled;
  };
  BackWindow backWindow;
  PlainWindow plainWindow;
  const std::vector<Case> cases{
      {"no services", false, false, nullptr, {}},
      {"states only", false, true, nullptr, {"states.back"}},
      {"window handles back", true, true, &backWindow, {"window.back"}},
      {"plain window, states", true, true, &plainWindow, {"states.back"}},
      {"plain window, no states", true, false, &plainWindow, {"ui.hide"}},
      {"no window, no states", true, false, nullptr, {"ui.hide"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Registrations from the previous case would otherwise stay, and a case with ui or states set
    // to false would still get that service.
    ReflectionUtility::Unregister("T.UI");
    ReflectionUtility::Unregister("T.States");
    if (c.ui) RegisterClass<TestUI>("T.UI", CoreContracts(Tamrel::ServiceNames::IUIService));
    if (c.states) RegisterClass<TestStates>("T.States", CoreContracts(Tamrel::ServiceNames::IStateService));
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    // Both class names are configured in each case, even when the class is not registered. The
    // core must still start then and leave the matching property null, which the checks below
    // confirm.
    Patch(R"({"servicesFacade": {"remoteConfigHandlerTypeName": "",
              "servicesConfig": {"uiModuleType": "T.UI", "stateServiceType": "T.States"}}})");
    Core::Initialize();
    ASSERT_TRUE(Core::IsInitialized());
    EXPECT_EQ(Core::UI() != nullptr, c.ui);
    EXPECT_EQ(Core::States() != nullptr, c.states);
    EXPECT_EQ(Journal(), c.states ? Names{"states.startup"} : Names{});
    // Drops the startup entry, so that the next comparison sees only what RequestBack caused.
    Journal().clear();
    TestUI::focused = c.window;
    Core::RequestBack();
    EXPECT_EQ(Journal(), c.handled);
    Journal().clear();
    Core::Deinitialize();
    EXPECT_EQ(Journal(), c.states ? Names{"states.shutdown"} : Names{});
    Journal().clear();
  }
}

TEST_F(CoreCollaboratorsTest, AsynchronousServiceReportsThroughATaskFromAWorker) {
  RegisterClass<WorkerService>("T.Worker", CoreContracts(Tamrel::ServiceNames::IAsyncCoreService));
  // T.After is declared to start after T.Worker, so its journal entry shows when the sequence got
  // past the worker.
  ServicesTest::RegisterService({"T.After", {}, Names{}, Names{"T.Worker"}});
  std::optional<bool> outcome;
  Core::Initialize([&](bool success) { outcome = success; });
  ASSERT_NE(WorkerService::last, nullptr);
  // Once the join returns, the result has certainly been set. A missing outcome is then due to the
  // continuation waiting for a frame and not to a slow thread.
  WorkerService::last->JoinWorker();
  EXPECT_FALSE(outcome.has_value()) << "the continuation waits for the main thread";
  EXPECT_TRUE(Journal().empty());
  // One frame resumes the coroutine, which reports true; T.After then starts and the core reports
  // its outcome, all before Frame returns.
  Frame();
  EXPECT_EQ(outcome, true);
  EXPECT_EQ(Journal(), Names{"init:T.After"});
}

TEST_F(CoreCollaboratorsTest, DefaultRemoteHookAppliesTheCorePatchAfterTheStart) {
  Tamrel::Engine::Application::CacheRuntimeValues();  // the patch is stored in the persistent folder
  ReflectionUtility::RegisterClass<Tamrel::Initialization::PluginsRemoteConfigHandler>(TypeInfo::Of(
      std::string(Tamrel::Initialization::PluginsRemoteConfigHandler::FullName), {"Tamrel.Initialization.IRemoteConfigHandler"}));
  RegisterClass<TestPlugins>("T.Plugins", CoreContracts(Tamrel::ServiceNames::IPluginsService));
  // The settings form a chain: the hook class is named, the plugins service that supplies remote
  // values is named, and coreDiffKey tells the hook which key to ask for. TestPlugins answers that
  // key with the patch that turns throwExceptions off.
  Patch(R"({"servicesFacade": {"remoteConfigHandlerTypeName": "Tamrel.Initialization.PluginsRemoteConfigHandler",
            "servicesConfig": {"pluginsServiceType": "T.Plugins"}},
            "PluginsRemoteHandlerConfig": {"coreDiffKey": "corePatch"}})");
  // Fixes the starting value, so the "false" read after the start can be credited to the remote
  // patch.
  ASSERT_EQ(Core::Config()->FindProperty("diagnostics/throwExceptions")->Value(), "true");
  Core::Initialize();
  ASSERT_TRUE(Core::IsInitialized());
  ASSERT_NE(Core::Plugins(), nullptr);
  EXPECT_EQ(Core::Config()->FindProperty("diagnostics/throwExceptions")->Value(), "false");
  EXPECT_FALSE(Tamrel::Exceptions::ThrowExceptions()) << "the policy follows its watched property";
}

// Uses an initializer of its own and not the one behind Core, so the fixture is not needed. The
// failure inside the try block matters: without it, a call that raised nothing would pass
// unnoticed.
TEST(CoreInitializerTest, CoreClassWithoutConfigPropertyIsRejected) {
  Tamrel::Initialization::CoreInitializer initializer({"Tests.NotACore", {}, {}});
  try {
    initializer.InitializeLocalConfig();
    ADD_FAILURE() << "no error raised";
  } catch (const Tamrel::ArgumentException& e) {
    EXPECT_EQ(std::string(e.what()),
              "Type 'Tests.NotACore' does not contain public static Config property and as such is not fit to be treated "
              "as 'Core' class.");
  }
}

}  // namespace
