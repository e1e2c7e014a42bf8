// The facade's gates with the whole kit core on a manual clock: consent before attribution and
// ads, the wait for the remote fetch, the first-session and attribution waits, and a single ad
// initialization however often the gate is passed.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BackendFixture.h"
#include "EngineTestSupport.h"
#include "device/DeviceProfile.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Time.h"
#include "kit/ads/AppsFlyerProvider.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/KitCoreRegistration.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/facade/ZelSDK.h"
#include "kit/metadata/KitMetadataRegistration.h"
#include "kit/privacy/IConsentService.h"
#include "kit/privacy/KitPrivacyRegistration.h"
#include "kit/privacy/views/KitPrivacyViewRegistration.h"
#include "kit/remoteconfig/FirebaseRemoteConfigWrapper.h"
#include "kit/remoteconfig/IFirebaseRemoteConfigService.h"
#include "kit/remoteconfig/KitRemoteConfigRegistration.h"
#include "kit/sdkservices/KitSdkServicesRegistration.h"

namespace Vantorq::HyperCasual {
namespace {

namespace fs = std::filesystem;
using Tamrel::Privacy::ConsentStatus;
using Tamrel::Privacy::ConsentType;
using Packaged = std::vector<std::pair<std::string, std::string>>;

std::string Plist(const Packaged& values) {
  std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
)";
  for (const auto& [key, value] : values) xml += "  <key>" + key + "</key>\n  <string>" + value + "</string>\n";
  return xml + "</dict>\n</plist>\n";
}

class FacadeStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = *Android::DeviceProfile::Current();
    milestones_ = Engine::Milestones::Listen([this](const Engine::Milestone& m) {
      if (m.subsystem != "kit") return;
      const std::lock_guard lock(mutex_);
      gates_.push_back(m.text);
    });
  }
  void TearDown() override {
    Stop();
    Engine::Milestones::Unlisten(milestones_);
    Android::DeviceProfile::SetCurrent(saved_);
  }

  // A run of the program: the packaged settings `values`, the consent screen answered (all
  // granted) after `consentDelay` seconds of real time, attribution data after `conversionDelay`.
  void Start(const Packaged& values, double consentDelay, std::optional<double> conversionDelay = 1.0) {
    const fs::path data = folder_.path() / "data";
    fs::create_directories(data / "Resources" / "Android");
    std::ofstream(data / "Resources" / "Android" / "AndroidConfiguration.plist") << Plist(values);
    // Resources are read from inside their folder only: a copy of the shipped core settings.
    fs::copy(fs::path(COPTER_ASSETS_DIR) / "Resources" / "Core", data / "Resources" / "Core",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    Android::DeviceProfile device;
    device.consentScreen.answer = Android::ConsentScreenAnswer::GrantAll;
    device.consentScreen.delaySeconds = consentDelay;
    device.attribution.delaySeconds = conversionDelay;
    Android::DeviceProfile::SetCurrent(device);

    // Each run has a folder of its own, as each run of the program is a process of its own
    // (the SDK stand-ins keep one state per saved-data folder).
    Engine::RunOptions options = EngineTest::TestOptions(folder_.path() / ("run" + std::to_string(++runs_)));
    options.dataPath = data.string();
    runtime_ = std::make_unique<Engine::Runtime>(options);
    Engine::SceneManager::RegisterScene("Game", [](Engine::Scene&) {});
    runtime_->Boot("Game");
    Tamrel::Engine::Application::CacheRuntimeValues();
    Tamrel::Utility::ReflectionUtility::Clear();
    Tamrel::RegisterKitCoreClasses();
    Tamrel::RegisterKitPrivacyClasses();
    Tamrel::RegisterKitPrivacyViewClasses();
    Tamrel::RegisterKitMetadataClasses();
    Tamrel::RegisterKitRemoteConfigClasses();
    Tamrel::RegisterKitSdkServicesClasses();
    Core::CoreInitializer().ResetConfig();

    ZelSDK::ResetClassStateForTests();
    ZelSDK::UseServers(KitServers::At(backend_.Url("")));
    ZelSDK::InitializationStartEvent += [this] { initializedAt_.push_back(Engine::Time::realtimeSinceStartupAsDouble()); };
    ZelSDK::StartZelSDK();
    std::optional<bool> started;
    Core::Initialize([&started](bool success) { started = success; });
    const auto coreStarted = [&started] { return started.has_value(); };
    ASSERT_TRUE(RunUntil(coreStarted));
    ASSERT_TRUE(*started);
  }
  void Stop() {
    if (!runtime_) return;
    if (Core::IsInitialized()) Core::ShutDown(true);
    Core::CoreInitializer().ResetConfig();
    Tamrel::Utility::ReflectionUtility::Clear();
    Tamrel::Firebase::FirebaseRemoteConfigWrapper::Release();
    runtime_.reset();
    ZelSDK::ResetClassStateForTests();
  }
  // A second run over the same saved data, or over none (a fresh install).
  void Restart(const Packaged& values, double consentDelay, std::optional<double> conversionDelay, bool keepSavedData = true) {
    Stop();
    if (keepSavedData && runs_ > 0) {
      const auto saved = [this](int run) { return fs::path(EngineTest::TestOptions(folder_.path() / ("run" + std::to_string(run))).persistentDataPath); };
      fs::create_directories(saved(runs_ + 1));
      fs::copy(saved(runs_), saved(runs_ + 1), fs::copy_options::recursive);
    }
    initializedAt_.clear();
    launchedAt_ = -1;
    {
      const std::lock_guard lock(mutex_);
      gates_.clear();
    }
    Start(values, consentDelay, conversionDelay);
  }

  void Frame() { runtime_->Step(1.0f / 60.0f); }
  // Frames with a little wall time each, for answers from other threads; bounded (a hang).
  template <class F>
  bool RunUntil(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      Frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Real time passes in tenths of a second, the last sixtieth of each as a frame.
  void PassRealtime(double seconds) {
    for (double passed = 0; passed < seconds - 1e-9; passed += 0.1) {
      runtime_->AdvanceRealtime(0.1 - 1.0 / 60.0);
      Frame();
    }
  }
  double LaunchedAt() {
    const auto launched = [this] { return Launches() > 0; };
    EXPECT_TRUE(RunUntil(launched));
    return launchedAt_;
  }
  int Launches() {
    const std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& gate : gates_)
      if (gate.starts_with("ad start-up launched")) ++count;
    if (count > 0 && launchedAt_ < 0) launchedAt_ = Engine::Time::realtimeSinceStartupAsDouble();
    return count;
  }
  static Tamrel::Privacy::IConsentService& Consent() { return *Core::GetService<Tamrel::Privacy::IConsentService>(); }
  static bool FetchEnded() {
    auto* remote = Core::GetService<Tamrel::Firebase::IFirebaseRemoteConfigService>();
    return remote && remote->IsRemoteConfigLoaded();
  }

  BackendTest::RunningBackend backend_{[] {
    Backend::ServerOptions options;
    options.dataDir = COPTER_BACKEND_DATA_DIR;
    return options;
  }()};
  std::vector<double> initializedAt_;
  double launchedAt_ = -1;
  EngineTest::TempFolder folder_;
  int runs_ = 0;

 private:
  std::unique_ptr<Engine::Runtime> runtime_;
  Android::DeviceProfile saved_;
  std::mutex mutex_;
  std::vector<std::string> gates_;
  int milestones_ = 0;
};

const Packaged kAttribution{{"AppsFlyer_appId", "com.vantorq.copter"}, {"AppsFlyer_devKey", "dev-key-for-tests"}};

Packaged With(Packaged extra) {
  Packaged values = kAttribution;
  values.insert(values.end(), extra.begin(), extra.end());
  return values;
}

TEST_F(FacadeStartup, UnansweredAnalyticsConsentHoldsAttributionAndAdsUntilAnswered) {
  Start(kAttribution, 5.0);
  const auto fetched = [] { return FetchEnded(); };
  ASSERT_TRUE(RunUntil(fetched));
  PassRealtime(4.0);
  ZelSDK* facade = ZelSDK::Instance();
  EXPECT_EQ(facade->AppsFlyer(), nullptr);
  EXPECT_FALSE(ZelSDK::InitializationComplete());

  PassRealtime(1.5);  // the consent screen is answered
  const auto hasProvider = [facade] { return facade->AppsFlyer() != nullptr; };
  EXPECT_TRUE(RunUntil(hasProvider));
  const auto initialized = [] { return ZelSDK::InitializationComplete(); };
  EXPECT_TRUE(RunUntil(initialized));
  EXPECT_EQ(initializedAt_.size(), 1u);
}

// Ads wait for the fetch's outcome, whichever it is; the three consent changes of one answer,
// each passing the gate while the fetch is under way, start ad initialization once.
TEST_F(FacadeStartup, WaitingForTheFetchStartsAdsOnceOnSuccessOrFailure) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "fetch fails" : "fetch succeeds");
    nlohmann::json fault = {{"route", "/remote-config/"}, {"delayMs", 1500}};
    if (fails) fault["status"] = 500;
    ASSERT_EQ(backend_.Post("/faults", fault.dump()).statusCode, 200);
    Restart(With({{"initialize_after_remote_config", "TRUE"}}), 0.0, 1.0, false);
    const auto hasProvider = [] { return ZelSDK::Instance()->AppsFlyer() != nullptr; };
    ASSERT_TRUE(RunUntil(hasProvider));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(ZelSDK::InitializationComplete());
    const auto initialized = [] { return ZelSDK::InitializationComplete(); };
    ASSERT_TRUE(RunUntil(initialized));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(initializedAt_.size(), 1u);
    EXPECT_EQ(FetchEnded(), !fails);
  }
}

TEST_F(FacadeStartup, AlreadyLoadedRemoteConfigurationStartsAdsAtOnce) {
  Start(With({{"initialize_after_remote_config", "TRUE"}}), 2.0);
  const auto fetched = [] { return FetchEnded(); };
  ASSERT_TRUE(RunUntil(fetched));
  EXPECT_FALSE(ZelSDK::InitializationComplete());
  PassRealtime(2.1);  // the consent screen is answered
  const auto hasProvider = [] { return ZelSDK::Instance()->AppsFlyer() != nullptr; };
  ASSERT_TRUE(RunUntil(hasProvider));
  Frame();
  EXPECT_TRUE(ZelSDK::InitializationComplete());
}

// First session: one frame, then the packaged wait in real time, then attribution data (or its
// 10-second time-out).
TEST_F(FacadeStartup, FirstSessionWaitsForTimeAndAttributionData) {
  struct Case {
    const char* name;
    Packaged packaged;
    std::optional<double> conversionDelay;
    double expectedWait;  // real time from the launch of the start-up routine
  };
  const Case cases[] = {
      {"2.5 s, data arrives first", {{"wait_for_deeplink", "TRUE"}, {"deeplink_wait_time", "2.5"}}, 1.0, 2.5},
      {"2.5 s, data arrives later", {{"wait_for_deeplink", "TRUE"}, {"deeplink_wait_time", "2.5"}}, 4.0, 4.0},
      {"2.5 s, data never arrives", {{"wait_for_deeplink", "TRUE"}, {"deeplink_wait_time", "2.5"}}, std::nullopt, 10.0},
      {"second key", {{"wait_for_deeplink", "TRUE"}, {"deepling_wait_time", "3"}}, 0.5, 3.0},
      {"not a number", {{"wait_for_deeplink", "TRUE"}, {"deeplink_wait_time", "soon"}}, 0.5, 6.0},
      {"no key", {{"wait_for_deeplink", "TRUE"}}, 0.5, 6.0},
      {"no wait", {{"wait_for_deeplink", "FALSE"}, {"deeplink_wait_time", "2.5"}}, std::nullopt, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(With(c.packaged), 0.0, c.conversionDelay, false);
    ASSERT_TRUE(ZelSDK::Instance()->IsFirstSession());
    const double launched = LaunchedAt();
    PassRealtime(c.expectedWait - 0.3);
    if (c.expectedWait > 0) {
      EXPECT_TRUE(initializedAt_.empty());
    }
    PassRealtime(0.6);
    ASSERT_EQ(initializedAt_.size(), 1u);
    EXPECT_NEAR(initializedAt_[0] - launched, c.expectedWait, 0.35);
  }
}

TEST_F(FacadeStartup, LaterSessionsWaitForAttributionDataOnly) {
  const Packaged packaged = With({{"wait_for_deeplink", "TRUE"}, {"deeplink_wait_time", "2.5"}});
  Start(packaged, 0.0, 0.0);
  const auto initialized = [] { return ZelSDK::InitializationComplete(); };
  ASSERT_TRUE(RunUntil(initialized));
  Restart(packaged, 0.0, 1.0);
  EXPECT_FALSE(ZelSDK::Instance()->IsFirstSession());
  const double launched = LaunchedAt();
  PassRealtime(1.5);
  ASSERT_EQ(initializedAt_.size(), 1u);
  EXPECT_NEAR(initializedAt_[0] - launched, 1.0, 0.35);
}

}  // namespace
}  // namespace Vantorq::HyperCasual
