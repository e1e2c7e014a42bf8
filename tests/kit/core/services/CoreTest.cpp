// The Core facade and its initializer: building, ordering and checking the service list,
// sequential start with asynchronous services, failures, and teardown.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestSupport.h"
#include "ServicesTestSupport.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneManager.h"
#include "kit/core/Exceptions.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/logger/LoggerConfiguratorService.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/KitCoreRegistration.h"

namespace {

using ServicesTest::Journal;
using ServicesTest::TestServiceInfo;
using Tamrel::Utility::ReflectionUtility;

class CoreTest : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    Journal().clear();
    ReflectionUtility::Clear();
    Tamrel::RegisterServiceContracts();
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    // No remote hook unless a test names one.
    Patch(R"({"servicesFacade": {"remoteConfigHandlerTypeName": ""}})");
    // TearDown removes these handlers by position, so the order here must stay succeeded, failed,
    // deinitialized.
    tokens.push_back(Core::InitializationSucceeded += [this] { events.push_back("succeeded"); });
    tokens.push_back(Core::InitializationFailed += [this] { events.push_back("failed"); });
    tokens.push_back(Core::Deinitialized += [this] { events.push_back("deinitialized"); });
  }
  // The shutdown comes first, while the handlers and the registered classes are still in place.
  // The handlers capture this fixture and the Core events outlive it, so leaving one subscribed
  // would let a later test call into a destroyed object.
  void TearDown() override {
    if (Core::IsInitialized()) Core::ShutDown(true);
    Core::CoreInitializer().ResetConfig();
    Core::InitializationSucceeded -= tokens[0];
    Core::InitializationFailed -= tokens[1];
    Core::Deinitialized -= tokens[2];
    ReflectionUtility::Clear();
  }
  static void Patch(std::string_view json) { Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(json)); }
  // Keeps the names of started services in journal order. The prefix must sit at position 0, so
  // "init:T.A" yields "T.A" while "deinit:T.A" is skipped, although it contains the same text.
  static std::vector<std::string> Inits() {
    std::vector<std::string> inits;
    for (const auto& line : Journal())
      if (line.rfind("init:", 0) == 0) inits.push_back(line.substr(5));
    return inits;
  }
  // The outcome so far; an asynchronous start reports into `outcome` later.
  std::optional<bool> Start() {
    // Clears the result of an earlier start, so that an empty value can only mean that the current
    // one has not reported yet.
    outcome.reset();
    Core::Initialize([this](bool success) { outcome = success; });
    return outcome;
  }

  std::vector<std::string> events;
  std::vector<::Engine::Delegate<>> tokens;
  // A member and not a local of Start, because the callback may write to it after Start has
  // returned.
  std::optional<bool> outcome;
};

using Names = std::vector<std::string>;

// Service lists by declarations and the order they start in, or the error that stops the core.
TEST_F(CoreTest, OrdersAndChecksByDeclarations) {
  struct Case {
    const char* shape;
    std::vector<TestServiceInfo> services;
    Names order;          // when the core starts
    const char* error;    // the logged error when it does not
  };
  // Marks a service that explicitly requires nothing, as opposed to entries that leave the third
  // value at its default.
  const Names none{};
  // In the diamond, T.A needs T.B and T.C, and both need T.D: T.D starts first, T.B and T.C follow
  // in the order T.A lists them, and T.A comes last. With only initialize-after, T.C moves ahead
  // of T.A while T.B, which is tied to nothing, keeps its place after them. Requirements are
  // placed before initialize-after entries, so "required plus after" gives T.B, T.C, T.A.
  const std::vector<Case> cases{
      {"nothing declared keeps registry order", {{"T.A"}, {"T.B"}, {"T.C"}}, {"T.A", "T.B", "T.C"}, nullptr},
      {"only initialize-after", {{"T.A", {}, {}, Names{"T.C"}}, {"T.B"}, {"T.C", {}, none}}, {"T.C", "T.A", "T.B"}, nullptr},
      {"after an absent service is ignored", {{"T.A", {}, {}, Names{"T.Gone"}}, {"T.B"}}, {"T.A", "T.B"}, nullptr},
      {"chain", {{"T.A", {}, Names{"T.B"}}, {"T.B", {}, Names{"T.C"}}, {"T.C", {}, none}}, {"T.C", "T.B", "T.A"}, nullptr},
      {"diamond",
       {{"T.A", {}, Names{"T.B", "T.C"}}, {"T.B", {}, Names{"T.D"}}, {"T.C", {}, Names{"T.D"}}, {"T.D", {}, none}},
       {"T.D", "T.B", "T.C", "T.A"},
       nullptr},
      {"required plus after", {{"T.A", {}, Names{"T.B"}, Names{"T.C"}}, {"T.B", {}, none}, {"T.C", {}, none}},
       {"T.B", "T.C", "T.A"}, nullptr},
      {"required by identifying interface", {{"T.A", {}, Names{"T.IStore"}}, {"T.Disk", {"T.IStore"}, none}},
       {"T.Disk", "T.A"}, nullptr},
      {"required interface implemented twice",
       {{"T.A", {}, Names{"T.IStore"}}, {"T.Disk", {"T.IStore"}, none}, {"T.Cloud", {"T.IStore"}, none}},
       {},
       "Cannot Initialize Core. Services required by 'T.A' are not set up correctly.\n"
       "Redundant implementations found of required service types:\n'T.IStore': 'T.Disk', 'T.Cloud'\n"
       "Check Service Facade Config Node, install missing services or remove redundant implementations of services."},
      {"missing required services", {{"T.B", {}, none}, {"T.A", {}, Names{"T.B", "T.X", "T.Y"}}},
       {},
       "Cannot Initialize Core. Services required by 'T.A' are not set up correctly.\n"
       "Missing required services: 'T.X', 'T.Y'.\n"
       "Check Service Facade Config Node, install missing services or remove redundant implementations of services."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // Clearing also removes the service contracts, so they are registered again before the
    // services of the case. T.IStore is added each time, though only some cases use it.
    ReflectionUtility::Clear();
    Tamrel::RegisterServiceContracts();
    ServicesTest::RegisterIdentifyingInterface("T.IStore");
    for (const auto& wanted : c.services) ServicesTest::RegisterService(wanted);
    Journal().clear();
    events.clear();
    ::Engine::ScopedLogCapture capture;
    Start();
    // None of these services is asynchronous, so the start must have reported, either way, by the
    // time Start returns.
    ASSERT_TRUE(outcome.has_value());
    if (c.error) {
      EXPECT_FALSE(*outcome);
      EXPECT_EQ(events, Names{"failed"});
      EXPECT_TRUE(Inits().empty()) << "a failed check starts nothing";
      EXPECT_TRUE(capture->Contains(::Engine::LogType::Error, c.error));
      EXPECT_FALSE(Core::IsInitializing());
    } else {
      EXPECT_TRUE(*outcome);
      EXPECT_EQ(Inits(), c.order);
      // An initialized core refuses another start, so it is shut down before the next case. A
      // failed start needs no such step.
      Core::ShutDown(true);
    }
  }
}

// T.A requires T.B and T.B requires T.A. The walk begins at T.A and comes back to it, which is why
// the message names T.A. The error arrives as an exception, not through the completion callback.
TEST_F(CoreTest, DependencyCycleIsRaisedAndLeavesTheCoreStartable) {
  ServicesTest::RegisterService({"T.A", {}, Names{"T.B"}});
  ServicesTest::RegisterService({"T.B", {}, Names{"T.A"}});
  try {
    Core::Initialize();
    ADD_FAILURE() << "no cycle reported";
  } catch (const Tamrel::InvalidOperationException& e) {
    EXPECT_EQ(std::string(e.what()), "Cyclic dependency found on item 'T.A - TypeCoreServiceInitializer'");
  }
  EXPECT_FALSE(Core::IsInitializing());
  // T.B is registered again without its requirement, which breaks the cycle. The successful start
  // that follows shows that the failed attempt left no state behind to block it.
  ReflectionUtility::Unregister("T.B");
  ServicesTest::RegisterService({"T.B", {}, Names{}});
  EXPECT_EQ(Start(), true);
}

TEST_F(CoreTest, FailedServicesAndTheCore) {
  // The third case combines failsCore with ignored and expects success: listing the type in
  // ignoredInitializationFailureTypes overrides the service's own wish to fail the core.
  struct Case {
    const char* what;
    bool failsCore;
    bool ignored;
    bool coreSucceeds;
  };
  for (const Case& c : {Case{"does not fail the core", false, false, true}, Case{"fails the core", true, false, false},
                        Case{"failure type ignored", true, true, true}}) {
    SCOPED_TRACE(c.what);
    ReflectionUtility::Clear();
    Tamrel::RegisterServiceContracts();
    ServicesTest::RegisterService({"T.First", {}, Names{}});
    // With these flags the service stays pending until Complete is called and then reports a
    // failure. Only the last flag, whether that failure should stop the core, changes between the
    // cases.
    ServicesTest::RegisterService({"T.Flaky", {}, Names{}, {}, true, false, true, c.failsCore});
    ServicesTest::RegisterService({"T.Last", {}, Names{}});
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    Patch(c.ignored ? R"({"servicesFacade": {"remoteConfigHandlerTypeName": "", "ignoredInitializationFailureTypes": ["T.Flaky"]}})"
                    : R"({"servicesFacade": {"remoteConfigHandlerTypeName": ""}})");
    Journal().clear();
    events.clear();
    ::Engine::ScopedLogCapture capture;
    Start();
    // The asynchronous service holds the sequence until it reports.
    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(Core::IsInitializing());
    EXPECT_EQ(Inits(), (Names{"T.First", "T.Flaky"}));
    // T.Flaky is the only asynchronous test service registered here, so looking it up by class
    // finds exactly that one.
    auto* flaky = Core::GetService<ServicesTest::AsyncTestService>();
    ASSERT_NE(flaky, nullptr);
    // The remaining sequence runs inside this call: the core either goes on to T.Last or stops and
    // reports the failure.
    flaky->Complete();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, c.coreSucceeds);
    EXPECT_EQ(Core::IsInitialized(), c.coreSucceeds);
    // Holds in all three cases: tolerating the failure lets the core succeed, but the service
    // itself stays uninitialized.
    EXPECT_FALSE(flaky->IsInitialized());
    EXPECT_EQ(events, Names{c.coreSucceeds ? "succeeded" : "failed"});
    // T.Last is the third entry and appears only when the core carries on past the failure;
    // otherwise the list ends with T.First and T.Flaky.
    EXPECT_EQ(Inits().size(), c.coreSucceeds ? 3u : 2u);
    EXPECT_EQ(capture->Contains(::Engine::LogType::Error,
                                "Core initialization failed. Service that failed to initialize is 'T.Flaky'"),
              !c.coreSucceeds);
    if (Core::IsInitialized()) Core::ShutDown(true);
  }
}

TEST_F(CoreTest, TeardownRunsInExactReverseOrder) {
  // These declarations give the start order T.D, T.B, T.C, T.A, so the expected teardown is T.A,
  // T.C, T.B, T.D. T.C is asynchronous but completes without help, which shows that mixing both
  // kinds does not disturb the order.
  for (const TestServiceInfo& wanted : std::vector<TestServiceInfo>{{"T.A", {}, Names{"T.B", "T.C"}},
                                                          {"T.B", {}, Names{"T.D"}},
                                                          {"T.C", {}, Names{"T.D"}, {}, true},
                                                          {"T.D", {}, Names{}}})
    ServicesTest::RegisterService(wanted);
  ASSERT_EQ(Start(), true);
  Journal().clear();
  bool done = false;
  Core::Deinitialize([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(Journal(), (Names{"deinit:T.A", "deinit:T.C", "deinit:T.B", "deinit:T.D"}));
  EXPECT_FALSE(Core::IsInitialized());
  EXPECT_EQ(Core::GetService<ServicesTest::SyncTestService>(), nullptr);
  EXPECT_EQ(Core::Config(), nullptr) << "the configuration is dropped at teardown";
  EXPECT_EQ(events.back(), "deinitialized");
}

TEST_F(CoreTest, RepeatedCallsOnlyWarn) {
  // The service stays pending until Complete, which keeps the core in its initializing state long
  // enough for the repeated calls to hit it.
  ServicesTest::RegisterService({"T.Slow", {}, Names{}, {}, true, true, true});
  ::Engine::ScopedLogCapture capture;
  int calls = 0;
  Core::Initialize([&](bool) { ++calls; });
  Core::Initialize([&](bool) { ++calls; });  // the facade returns quietly
  EXPECT_FALSE(capture->Contains(::Engine::LogType::Warning, "Core is in process of initialization."));
  // Calls the initializer directly, because the facade returns before reaching it and the warning
  // would never be logged.
  Core::CoreInitializer().Initialize([&](bool) { ++calls; });
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Warning,
                                "Core is in process of initialization. Cannot Initialize it again until current "
                                "initialization process fails or until it's deinitialized."));
  Core::GetService<ServicesTest::AsyncTestService>()->Complete();
  // Only the first callback runs. Those passed with the rejected calls are dropped and not queued
  // for the end of the start.
  EXPECT_EQ(calls, 1);
  Core::CoreInitializer().Initialize([&](bool) { ++calls; });
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Warning,
                                "Core is already initialized. Cannot initialize it again until it's deinitialized."));
  Core::ShutDown(true);
  // The core is already down, so this call only logs the warning checked below.
  Core::ShutDown(true);
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Warning, "Cannot start deinitialization process until Core is initialized."));
  EXPECT_EQ(calls, 1);
}

TEST_F(CoreTest, WrongKindOfServiceUnderDiagnosticsOff) {
  auto configured = Tamrel::Utility::TypeInfo::Of(
      "T.IConfigured", {std::string(Tamrel::ServiceNames::ICoreService), std::string(Tamrel::ServiceNames::ICoreServiceBase)});
  // Ties the interface to a configuration path: the class that serves T.IConfigured is read from
  // "tests/configuredType".
  configured.declarations.serviceTypeKey = Tamrel::ServiceTypeKeyAttribute{"tests/configuredType", ""};
  ReflectionUtility::RegisterInterface(std::move(configured));
  ServicesTest::RegisterService({"T.Impostor", {"T.Other"}, Names{}});
  // T.Impostor implements T.Other and not T.IConfigured, so the configured choice is invalid. With
  // throwExceptions off, the error is logged with the prefix "Exception has not been thrown!" and
  // the start continues.
  Patch(R"({"tests": {"configuredType": "T.Impostor"}, "diagnostics": {"throwExceptions": false}})");
  ::Engine::ScopedLogCapture capture;
  EXPECT_EQ(Start(), true);
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Error,
                                "Exception has not been thrown! 'T.Impostor' is not an implementation of "
                                "'T.IConfigured'. Invalid 'Services Facade Config'."));
}

TEST_F(CoreTest, UnknownConfiguredClassIsReportedAndLeftOut) {
  Tamrel::RegisterKitCoreClasses();
  // Names a class that is not registered. Only the input service is lost: its property stays null,
  // while others such as the component host are still created.
  Patch(R"({"servicesFacade": {"servicesConfig": {"inputServiceType": "Tamrel.Input.Renamed"}}})");
  ::Engine::ScopedLogCapture capture;
  EXPECT_EQ(Start(), true);
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Error,
                                "The reflected type Tamrel.Input.Renamed was not found in Assembly. This might have happened "
                                "because of namespace change. Please verify your 'Services Facade Config'"));
  EXPECT_EQ(Core::Input(), nullptr);
  EXPECT_NE(Core::ComponentHost(), nullptr);
}

// The kit's own services from the packaged configuration, started after the first scene.
TEST_F(CoreTest, StartsAfterTheFirstSceneWithThePackagedConfiguration) {
  Tamrel::RegisterKitCoreClasses();
  // Drops the patch made in SetUp, so the packaged settings, including the packaged remote hook
  // name, apply to this start.
  Core::CoreInitializer().ResetConfig();
  ::Engine::SceneManager::RegisterScene("Services.Empty", [](::Engine::Scene&) {});
  // Must be installed before Boot, which loads the first scene and so triggers the automatic
  // start.
  Core::InstallStartupHook();
  runtime.Boot("Services.Empty");
  EXPECT_EQ(events, Names{"succeeded"});
  ASSERT_TRUE(Core::IsInitialized());
  std::vector<std::string> order;
  // The initializers are kept in start order, so their type names show the sequence the core
  // actually used.
  for (const auto& initializer : *Core::CoreInitializer().Initializers()) order.push_back(initializer->ServiceType()->fullName);
  EXPECT_EQ(order, (Names{"Tamrel.FilteredLoggerConfigurator.LoggerConfiguratorService", "Tamrel.ActivityService",
                          "Tamrel.Engine.ComponentHostService", "Tamrel.Input.InputService"}));
  EXPECT_NE(Core::LoggerConfigurator(), nullptr);
  EXPECT_NE(Core::Activity(), nullptr);
  EXPECT_NE(Core::Input(), nullptr);
  EXPECT_EQ(Core::Data(), nullptr);
  EXPECT_EQ(Core::UI(), nullptr);
  // The packaged hook is the remote-configuration library's, which only the game registers.
  EXPECT_EQ(Core::RemoteConfigHandler(), nullptr);
  auto* host = Core::ComponentHost();
  ASSERT_NE(host, nullptr);
  // The property and the lookup through the service list must lead to the same object; after
  // ShutDown(false) only the property still does.
  EXPECT_EQ(Core::GetService<Tamrel::Engine::IComponentHostService>(), host);
  EXPECT_NE(::Engine::GameObject::Find("ComponentHost"), nullptr);

  // Shut down keeping the objects: the properties still hold them, the list is gone.
  Core::ShutDown(false);
  EXPECT_FALSE(Core::IsInitialized());
  EXPECT_EQ(Core::ComponentHost(), host);
  EXPECT_EQ(Core::GetService<Tamrel::Engine::IComponentHostService>(), nullptr);
  EXPECT_EQ(Core::RemoteConfigHandler(), nullptr);
  // The pointer can still be used because this shutdown kept the objects. The next start builds
  // new ones, so the checks after it read the properties again and leave host alone.
  EXPECT_FALSE(host->IsInitialized());

  // A new start builds new objects; a full teardown clears the properties.
  EXPECT_EQ(Start(), true);
  EXPECT_NE(Core::ComponentHost(), nullptr);
  Core::Deinitialize();
  EXPECT_EQ(Core::ComponentHost(), nullptr);
  EXPECT_EQ(Core::LoggerConfigurator(), nullptr);
}

TEST_F(CoreTest, FormerHostClassNameFromConfiguration) {
  Tamrel::RegisterKitCoreClasses();
  // This name differs from Tamrel.Engine.ComponentHostService, the name the class is registered
  // under. The start must still resolve it, and the cast confirms that the result is that concrete
  // class.
  Patch(R"({"servicesFacade": {"servicesConfig": {"componentHostServiceType": "Tamrel.Engine.ComponentHost"}}})");
  EXPECT_EQ(Start(), true);
  EXPECT_NE(dynamic_cast<Tamrel::Engine::ComponentHostService*>(Core::ComponentHost()), nullptr);
}

TEST_F(CoreTest, AutomaticStartCanBeTurnedOff) {
  Tamrel::RegisterKitCoreClasses();
  // Patched before Boot, since the startup hook has to find the setting when the first scene
  // loads.
  Patch(R"({"servicesFacade": {"initializeCoreAutomatically": false}})");
  ::Engine::SceneManager::RegisterScene("Services.Manual", [](::Engine::Scene&) {});
  Core::InstallStartupHook();
  runtime.Boot("Services.Manual");
  EXPECT_FALSE(Core::IsInitialized());
  // Not even a failure event may appear: with the setting off, no start is attempted.
  EXPECT_TRUE(events.empty());
  // The setting affects only the automatic start; an explicit call still brings the core up with
  // the same configuration.
  EXPECT_EQ(Start(), true);
}

}  // namespace
