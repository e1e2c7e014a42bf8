// The Android bridge over a scripted Java wrapper: one Java initialization, map replacement,
// empty maps, failures keeping the last map; the wrapper's lookup and the service forwarding.
#include <gtest/gtest.h>

#include "engine/log/Milestones.h"
#include "kit/core/Exceptions.h"
#include "kit/core/services/KitCoreRegistration.h"
#include "kit/remoteconfig/AndroidFirebaseRemoteConfig.h"
#include "kit/remoteconfig/FirebaseRemoteConfigService.h"
#include "kit/remoteconfig/FirebaseRemoteConfigWrapper.h"
#include "kit/remoteconfig/KitRemoteConfigRegistration.h"
#include "RemoteConfigTestSupport.h"

namespace {

using Tamrel::Firebase::RemoteConfigMap;
using Tamrel::Firebase::Android::AndroidFirebaseRemoteConfig;

// Checks how calls on the bridge and answers from the Java side turn into flags, maps and events.
// A test calls the bridge, then plays the Java answer with Tell, which goes through the listener
// the bridge sets during Initialize, so Tell has to come after that. The fixture puts bridge
// events and remote-config milestones into one list, so their relative order is compared along
// with their number. The last test goes through the shared wrapper instance and the class registry
// instead, and clears both at its start and end because they outlive a test.
class AndroidFirebaseRemoteConfigTest : public ::testing::Test {
 protected:
  AndroidFirebaseRemoteConfigTest() {
    tokens.push_back(bridge.FirebaseRemoteConfigInitializedSuccessful() += [this] { events.push_back("initialized"); });
    // This event hands over the map, so its delegate has another type than the ones in tokens and
    // needs its own member.
    succeeded = bridge.RemoteConfigLoadingSucceeded() += [this](const RemoteConfigMap& map) {
      events.push_back("succeeded:" + std::to_string(map.size()));
    };
    tokens.push_back(bridge.RemoteConfigLoadingFailed() += [this] { events.push_back("failed"); });
    milestones = Engine::Milestones::Listen([this](const Engine::Milestone& m) {
      if (m.subsystem == "remote-config") events.push_back("milestone:" + m.text);
    });
  }
  // The listener captures this, so it is removed here, before the members it writes to are
  // destroyed.
  ~AndroidFirebaseRemoteConfigTest() override { Engine::Milestones::Unlisten(milestones); }

  // Declared before the bridge, so the scripted class is registered when the bridge is built and
  // stays registered until the bridge is gone.
  RemoteConfigTest::ScriptedWrapperClass java;
  AndroidFirebaseRemoteConfig bridge;
  std::vector<std::string> events;
  std::vector<Engine::Delegate<>> tokens;
  Engine::Delegate<const RemoteConfigMap&> succeeded;
  int milestones = 0;
};

TEST_F(AndroidFirebaseRemoteConfigTest, InitializingTwiceInitializesTheJavaSideOnce) {
  bridge.Initialize();
  bridge.Initialize();
  // The first call is still unanswered here: the flag turns true only when InitializeSucceeded
  // arrives, yet the pending call already keeps the second one from reaching Java.
  EXPECT_FALSE(bridge.IsInitialized());
  java->Tell("InitializeSucceeded");
  bridge.Initialize();
  EXPECT_EQ(java->Calls(), (std::vector<std::string>{"setEngineProxyListener", "initialize:3600"}));
  EXPECT_TRUE(bridge.IsInitialized());
  EXPECT_TRUE(bridge.IsRemoteConfigInitialized());
  EXPECT_EQ(events, std::vector<std::string>{"initialized"});

  // Both flags drop at once, without an answer from the Java side.
  bridge.Deinitialize();
  EXPECT_FALSE(bridge.IsInitialized());
  EXPECT_FALSE(bridge.IsRemoteConfigInitialized());
  bridge.Initialize();
  EXPECT_EQ(java->Calls().back(), "initialize:3600");
}

TEST_F(AndroidFirebaseRemoteConfigTest, EachSuccessReplacesTheWholeMapAndFailuresKeepIt) {
  bridge.Initialize();
  java->Tell("InitializeSucceeded");
  // Drops the initialized event, so the list compared below holds only what the fetches caused.
  events.clear();

  bridge.FetchRemoteConfig();
  // Set after the fetch call but before its answer: the bridge reads the entries when
  // FetchSucceeded arrives.
  java->entries = {{"a", "1"}, {"b", "2"}};
  java->Tell("FetchSucceeded");
  EXPECT_EQ(bridge.RemoteConfig(), (RemoteConfigMap{{"a", "1"}, {"b", "2"}}));
  EXPECT_TRUE(bridge.IsRemoteConfigLoaded());

  java->entries = {{"c", "3"}};
  // Told without a new FetchRemoteConfig, which is why the expected events hold only one "fetch
  // started".
  java->Tell("FetchSucceeded");
  EXPECT_EQ(bridge.RemoteConfig(), (RemoteConfigMap{{"c", "3"}}));

  java->Tell("FetchFailed");
  EXPECT_EQ(bridge.RemoteConfig(), (RemoteConfigMap{{"c", "3"}}));

  // An empty answer is still a success and raises the event with size 0, but the bridge then no
  // longer counts as loaded.
  java->entries.clear();
  java->Tell("FetchSucceeded");
  EXPECT_FALSE(bridge.IsRemoteConfigLoaded());
  EXPECT_EQ(events, (std::vector<std::string>{"milestone:fetch started", "milestone:activated with 2 parameters", "succeeded:2",
                                              "milestone:activated with 1 parameters", "succeeded:1", "milestone:fetch failed", "failed",
                                              "milestone:activated with 0 parameters", "succeeded:0"}));
  // The script does not record getConfigEntries, so reading the entries leaves "fetch" as the last
  // call.
  EXPECT_EQ(java->Calls().back(), "fetch");
}

TEST_F(AndroidFirebaseRemoteConfigTest, FetchBeforeInitializeFails) {
  // The failure is raised inside the call, with no "fetch started" before it and no call to Java.
  bridge.FetchRemoteConfig();
  EXPECT_EQ(events, (std::vector<std::string>{"milestone:fetch failed", "failed"}));
  EXPECT_TRUE(java->Calls().empty());
}

TEST(FirebaseRemoteConfigWrapper, CreatesTheFirstRegisteredImplementationOnce) {
  using Tamrel::Utility::ReflectionUtility;
  // Without registered classes and without a held instance, the lookup has nothing to return and
  // must throw.
  ReflectionUtility::Clear();
  Tamrel::Firebase::FirebaseRemoteConfigWrapper::Release();
  try {
    Tamrel::Firebase::FirebaseRemoteConfigWrapper::FirebaseRemoteConfig();
    ADD_FAILURE() << "no implementation is registered";
  } catch (const Tamrel::InvalidOperationException& error) {
    EXPECT_STREQ(error.what(), "No Firebase Remote Config implementation found.");
  }
  Tamrel::RegisterKitRemoteConfigClasses();
  auto& first = Tamrel::Firebase::FirebaseRemoteConfigWrapper::FirebaseRemoteConfig();
  EXPECT_NE(dynamic_cast<AndroidFirebaseRemoteConfig*>(&first), nullptr);
  EXPECT_EQ(&Tamrel::Firebase::FirebaseRemoteConfigWrapper::FirebaseRemoteConfig(), &first);

  // The service is the bridge's: its start initializes the bridge.
  RemoteConfigTest::ScriptedWrapperClass java;
  Tamrel::Firebase::FirebaseRemoteConfigService service;
  // The bridge was created before the scripted class was registered, so this relies on the bridge
  // looking up the Java class no earlier than its initialization.
  service.Initialize();
  java->Tell("InitializeSucceeded");
  EXPECT_TRUE(service.IsRemoteConfigInitialized());
  java->entries = {{"k", "v"}};
  service.FetchRemoteConfig();
  java->Tell("FetchSucceeded");
  EXPECT_EQ(service.RemoteConfig(), (RemoteConfigMap{{"k", "v"}}));
  service.Deinitialize();
  // Checked before Release, while the reference still names the held instance.
  EXPECT_FALSE(first.IsInitialized());

  Tamrel::Firebase::FirebaseRemoteConfigWrapper::Release();
  ReflectionUtility::Clear();
}

}  // namespace
