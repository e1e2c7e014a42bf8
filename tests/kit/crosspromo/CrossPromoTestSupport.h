// Shared pieces of the cross-promotion tests: the core with the privacy, metadata and
// cross-promotion classes over a server emulator on loopback, an assets service that downloads
// temporary resources over HTTP into the test's folder, the "crosspromo" milestones, and frame
// pumping while answers travel.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BackendFixture.h"
#include "EngineTestSupport.h"
#include "android/AdvertisingIdClasses.h"
#include "android/JavaRuntime.h"
#include "device/DeviceProfile.h"
#include "engine/scene/SceneManager.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "kit/assets/KitAssetsRegistration.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/KitCoreRegistration.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/crosspromo/AssetsDownloadManager.h"
#include "kit/crosspromo/CrossPromoService.h"
#include "kit/crosspromo/KitCrossPromoRegistration.h"
#include "kit/metadata/KitMetadataRegistration.h"
#include "kit/metadata/SystemLocaleProvider.h"
#include "kit/privacy/ConsentService.h"
#include "kit/privacy/KitPrivacyRegistration.h"
#include "net/HttpClient.h"

namespace CrossPromoTest {

// Temporary resources fetched with the engine's HTTP client into one folder; callbacks run on
// the client's worker thread, as the assets service's do.
class HttpDownloads final : public Tamrel::CrossPromo::ITemporaryResourceDownloads {
 public:
  explicit HttpDownloads(std::filesystem::path folder) : folder_(std::move(folder)) { std::filesystem::create_directories(folder_); }

  void DownloadTemporaryResource(const std::string& url, std::int32_t, std::function<void(const std::string&, const std::string&)> succeeded,
                                 std::function<void(const std::string&)> failed) override {
    Engine::Net::HttpRequest request;
    request.url = url;
    request.destinationFile = (folder_ / ("asset-" + std::to_string(++count_))).string();
    const std::string path = request.destinationFile;
    request.onComplete = [url, path, succeeded = std::move(succeeded), failed = std::move(failed)](const Engine::Net::HttpResponse& response) {
      if (response.IsSuccess()) {
        succeeded(url, path);
      } else {
        failed(url);
      }
    };
    const std::lock_guard lock(mutex_);
    transfers_.push_back(client_.Send(std::move(request)));
  }
  int Started() const { return count_.load(); }

 private:
  std::filesystem::path folder_;
  std::atomic<int> count_{0};
  std::mutex mutex_;
  Engine::Net::HttpClient client_;
  std::vector<std::shared_ptr<Engine::Net::HttpTransfer>> transfers_;
};

// The assets service of the tests: temporary resources through HttpDownloads.
class LoopbackAssetsService final : public Tamrel::Assets::IAssetsService, public Tamrel::CrossPromo::ITemporaryResourceDownloads {
 public:
  static constexpr std::string_view FullName = "Test.CrossPromo.LoopbackAssetsService";
  static inline std::filesystem::path folder;

  bool IsInitialized() const override { return initialized_; }
  void Initialize() override { initialized_ = true; }
  void Deinitialize() override { initialized_ = false; }
  std::string FullTypeName() const override { return std::string(FullName); }
  void DownloadTemporaryResource(const std::string& url, std::int32_t version, std::function<void(const std::string&, const std::string&)> succeeded,
                                 std::function<void(const std::string&)> failed) override {
    downloads_.DownloadTemporaryResource(url, version, std::move(succeeded), std::move(failed));
  }

 private:
  bool initialized_ = false;
  HttpDownloads downloads_{folder};
};

class CrossPromoFixture : public BackendTest::BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    savedDevice_ = *Android::DeviceProfile::Current();
    milestones_ = Engine::Milestones::Listen([this](const Engine::Milestone& m) {
      if (m.subsystem != "crosspromo") return;
      const std::lock_guard lock(mutex_);
      written_.push_back(m.text);
    });
    runtime_ = std::make_unique<Engine::Runtime>(EngineTest::TestOptions(folder_.path()));
    Engine::SceneManager::RegisterScene("Game", [](Engine::Scene&) {});
    runtime_->Boot("Game");
    LoopbackAssetsService::folder = folder_.path() / "downloads";
    Tamrel::Engine::Application::CacheRuntimeValues();
    Tamrel::Metadata::SystemLocaleProvider::Initialize();
    Tamrel::Utility::ReflectionUtility::Clear();
    Tamrel::RegisterKitCoreClasses();
    Tamrel::RegisterKitMetadataClasses();
    Tamrel::RegisterKitPrivacyClasses();
    Tamrel::RegisterKitCrossPromoClasses();
    Tamrel::Utility::ReflectionUtility::RegisterClass<LoopbackAssetsService>(
        Tamrel::Utility::TypeInfo::Of(std::string(LoopbackAssetsService::FullName), {"Tamrel.Assets.IAssetsService", "Tamrel.ICoreService",
                                                                                     "Tamrel.ICoreServiceBase"}));
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    if (UseKitAssetsService()) Tamrel::RegisterKitAssetsClasses();
    const std::string assets = UseKitAssetsService() ? "Tamrel.Assets.AssetsService" : std::string(LoopbackAssetsService::FullName);
    Update(R"({"LoggerConfiguratorConfigNode": {"releaseBuildFilterSettings": {"typeFilter": 7}},
               "servicesFacade": {"servicesConfig": {"assetsServiceType": ")" + assets + R"("}},
               "consent": {"consentTypeViewConfigurations": []}})");
    Update(R"({"CrossPromo.Quib": {"serviceUrl": ")" + Url("/") + R"(", "bannerHtmlContainer": ")" + Url("/content/banner.html") +
           R"("}})");
  }
  void TearDown() override {
    // Held identifier fetches are answered, so that no task is left waiting when the core goes.
    const auto answered = [this] {
      AnswerAdvertisingId();
      const std::lock_guard lock(mutex_);
      return heldListeners_.empty();
    };
    for (int i = 0; i < 30; ++i) {
      answered();
      Frame();
    }
    // The consent service's automatic ask ends before the core goes, so its task is not left behind.
    if (auto* consent = dynamic_cast<Tamrel::Privacy::ConsentService*>(Core::GetService<Tamrel::Privacy::IConsentService>())) {
      const auto asked = [&] {
        answered();
        return !consent->AutomaticAsk().IsValid() || consent->AutomaticAsk().IsCompleted();
      };
      RunUntil(asked, 500);
    }
    if (Core::IsInitialized()) Core::ShutDown(true);
    // Fetches the shut-down ended resume on the main thread.
    for (int i = 0; i < 3; ++i) Frame();
    Core::CoreInitializer().ResetConfig();
    Tamrel::Utility::ReflectionUtility::Clear();
    runtime_.reset();
    Android::RegisterAdvertisingIdClasses(&Android::JavaClassRegistry::Register);
    Engine::Milestones::Unlisten(milestones_);
    Android::DeviceProfile::SetCurrent(savedDevice_);
    BackendFixture::TearDown();
  }

  // The kit's own assets service instead of the tests' loopback one.
  virtual bool UseKitAssetsService() const { return false; }

  static void Update(const std::string& json) { Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(json)); }

  // Starts the core; the cross-promotion service, or null when the core did not start.
  Tamrel::CrossPromo::CrossPromoService* StartCore() {
    std::optional<bool> started;
    Core::Initialize([&started](bool success) { started = success; });
    const auto done = [&started] { return started.has_value(); };
    EXPECT_TRUE(RunUntil(done));
    EXPECT_TRUE(started.value_or(false));
    return Core::GetService<Tamrel::CrossPromo::CrossPromoService>();
  }

  void Frame(float dt = 1.0f / 60.0f) { runtime_->Step(dt); }
  // Frames until `done` or a bound of frames (a hang, not a timing check); real time passes
  // between frames so that transfers travel.
  template <class F>
  bool RunUntil(F done, int frames = 5000) {
    for (int i = 0; i < frames && !done(); ++i) {
      Frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Frames of `seconds` each on the manual clock, for waits of real time.
  void Advance(float seconds) { runtime_->Step(seconds); }

  std::vector<std::string> Written() {
    const std::lock_guard lock(mutex_);
    return written_;
  }
  void SetDevice(const std::function<void(Android::DeviceProfile&)>& change) {
    Android::DeviceProfile device = *Android::DeviceProfile::Current();
    change(device);
    Android::DeviceProfile::SetCurrent(device);
  }
  // The Java side's advertising identifier answers only when AnswerAdvertisingId is called, so
  // the identifier's consent stays unknown until then.
  void HoldAdvertisingId() {
    Android::JavaClassDefinition held{std::string(Android::kAdvertisingIdClass)};
    held.staticMethods["fetchAdvertisingIdInfo"] = [this](Android::JavaArgs args) -> Android::JavaValue {
      const std::lock_guard lock(mutex_);
      heldListeners_.push_back(Android::Arg<std::shared_ptr<Android::JavaObject>>(args, 0));
      return {};
    };
    Android::JavaClassRegistry::Register(std::move(held));
  }
  void AnswerAdvertisingId() {
    std::vector<std::shared_ptr<Android::JavaObject>> listeners;
    {
      const std::lock_guard lock(mutex_);
      listeners = std::exchange(heldListeners_, {});
    }
    const auto device = Android::DeviceProfile::Current();
    for (const auto& listener : listeners) {
      Android::JavaThread::Post([listener, device] {
        const Android::JavaValue answer[] = {device->advertisingId.limitAdTracking, device->advertisingId.id, std::string()};
        listener->Invoke("AdvertisingIdInfoReceived", Android::JavaArgs(answer));
      });
    }
  }

  void Fault(const std::string& json) { ASSERT_EQ(Post("/faults", json).statusCode, 200); }

  EngineTest::TempFolder folder_;
  std::unique_ptr<Engine::Runtime> runtime_;
  Engine::ScopedLogCapture logs;

 private:
  Android::DeviceProfile savedDevice_;
  std::mutex mutex_;
  std::vector<std::string> written_;
  std::vector<std::shared_ptr<Android::JavaObject>> heldListeners_;
  int milestones_ = 0;
};

}  // namespace CrossPromoTest
