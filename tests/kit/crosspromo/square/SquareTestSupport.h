// The kit's core with the cross-promotion service over the server emulator's content: a
// waterfall of embedded squares of the test's choosing, their videos downloaded over loopback
// HTTP into a temporary folder, and impression and click targets that record what reaches them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BackendFixture.h"
#include "EngineTestSupport.h"
#include "engine/async/MainThreadQueue.h"
#include "engine/async/Task.h"
#include "engine/core/GameObject.h"
#include "kit/core/Exceptions.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/CoreService.h"
#include "kit/core/services/Diagnostics.h"
#include "kit/core/services/KitCoreRegistration.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/core/utility/ThreadUtility.h"
#include "kit/crosspromo/AssetsDownloadManager.h"
#include "kit/crosspromo/CrossPromoService.h"
#include "kit/crosspromo/IClickTarget.h"
#include "kit/crosspromo/IImpressionTarget.h"
#include "kit/crosspromo/IWaterfallsSource.h"
#include "kit/crosspromo/KitCrossPromoRegistration.h"
#include "kit/crosspromo/square/EmbeddedSquare.h"
#include "kit/crosspromo/square/EmbeddedSquareAds.h"
#include "net/HttpClient.h"

namespace SquareTest {

using Tamrel::CrossPromo::AdUnit;
using Tamrel::CrossPromo::DisplayedAdInfo;
using Tamrel::CrossPromo::EmbeddedSquare;

// What the test's registered classes share with the test.
struct Shared {
  // The registered classes hold this while they use the waterfall, the recorded lists and
  // `holdClicks`. `downloaded` is atomic and is counted without it.
  std::mutex mutex;
  std::filesystem::path downloads;
  // Filled by StartCore before the core is initialized, because Waterfall copies it when it is set
  // up.
  std::vector<Tamrel::CrossPromo::WaterfallEntry> waterfall;
  std::vector<std::string> impressions;  // promoted app ids, in order
  std::vector<std::string> clicks;
  bool holdClicks = false;  // clicks stay in progress until Release()
  // One entry for each click taken while `holdClicks` is set, in order; a test ends such a click
  // by calling SetResult on its entry.
  std::vector<std::shared_ptr<Engine::TaskCompletionSource<bool>>> heldClicks;
  std::atomic<int> downloaded{0};  // videos handed to the ads

  // Returns a copy made under the lock, so the caller can compare it while further impressions
  // arrive.
  std::vector<std::string> Impressions() {
    const std::lock_guard lock(mutex);
    return impressions;
  }
};

class Waterfall final : public Tamrel::CrossPromo::IWaterfallsSource {
 public:
  explicit Waterfall(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // The waterfall arrives in a later frame, as a server's answer would, once the core is up.
  void Initialize(Tamrel::CrossPromo::GetAdControllerFunction getAdController) override {
    std::vector<Tamrel::CrossPromo::WaterfallEntry> entries;
    {
      const std::lock_guard lock(shared_->mutex);
      entries = shared_->waterfall;
    }
    // The entries and the function are captured by value, since this method has returned by the
    // time a frame runs the posted work.
    Engine::MainThreadQueue::Current()->Post([getAdController, entries] {
      if (auto* controller = getAdController(AdUnit::EmbeddedSquare)) controller->SetWaterfallsData(entries);
    });
  }
  void Deinitialize() override {}
  Engine::Task<std::shared_ptr<Tamrel::CrossPromo::IAdSignature>> GetSkAdNetworkSignatureAsync(std::string, AdUnit,
                                                                                                std::uint16_t) override {
    // An already finished task with a null signature, so nobody waits for one.
    return Engine::Task<std::shared_ptr<Tamrel::CrossPromo::IAdSignature>>::FromResult(nullptr);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class Impressions final : public Tamrel::CrossPromo::IImpressionTarget {
 public:
  explicit Impressions(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::int32_t Priority() const override { return 0; }
  void Initialize() override {}
  void Deinitialize() override {}
  // Records and answers in the same call, which lets a test check the impression right after Show
  // or Impress.
  Engine::Task<bool> ExecuteImpression(AdUnit, DisplayedAdInfo info) override {
    const std::lock_guard lock(shared_->mutex);
    shared_->impressions.push_back(info.promotedAppId);
    return Engine::Task<bool>::FromResult(true);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class Clicks final : public Tamrel::CrossPromo::IClickTarget {
 public:
  explicit Clicks(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::int32_t Priority() const override { return 0; }
  void Initialize() override {}
  void Deinitialize() override {}
  Engine::Task<bool> ExecuteClick(AdUnit, DisplayedAdInfo info) override {
    const std::lock_guard lock(shared_->mutex);
    // Recorded before the choice below, so a held click counts as received although its task is
    // unfinished.
    shared_->clicks.push_back(info.promotedAppId);
    if (!shared_->holdClicks) return Engine::Task<bool>::FromResult(true);
    auto held = std::make_shared<Engine::TaskCompletionSource<bool>>();
    // The list shares ownership of the completion source, so it is still there for the test after
    // this method returns.
    shared_->heldClicks.push_back(held);
    return held->GetTask();
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// The assets service's temporary downloads: real transfers from the emulator into a folder.
class Downloads final : public Tamrel::CoreService,
                        public virtual Tamrel::Assets::IAssetsService,
                        public Tamrel::CrossPromo::ITemporaryResourceDownloads {
 public:
  // The configuration text in StartCore repeats this string to select the service, so the two must
  // change together.
  static constexpr const char* Name = "Test.Square.Downloads";
  explicit Downloads(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::string FullTypeName() const override { return Name; }
  void DownloadTemporaryResource(const std::string& url, std::int32_t,
                                 std::function<void(const std::string&, const std::string&)> succeeded,
                                 std::function<void(const std::string&)> failed) override {
    Engine::Net::HttpRequest request;
    request.url = url;
    // The counter gives each transfer its own file, video-1.mp4, video-2.mp4 and so on, even when
    // the same address is asked for twice.
    request.destinationFile = (shared_->downloads / ("video-" + std::to_string(++count_) + ".mp4")).string();
    request.stallTimeout = std::chrono::seconds(30);
    // Runs off the test's thread: WaitForDownloads sees the count rise while that thread only
    // sleeps. The file name is copied here because the request itself is moved away below, and the
    // shared state is held by value so that it outlives the service if need be.
    request.onComplete = [url, file = request.destinationFile, succeeded, failed,
                          shared = shared_](const Engine::Net::HttpResponse& response) {
      if (response.IsSuccess()) {
        succeeded(url, file);
        // Counted only after the callback has returned, so a test that sees the number knows that
        // the ad has already been told of its file.
        ++shared->downloaded;
      } else {
        failed(url);
      }
    };
    auto transfer = client_.Send(std::move(request));
    const std::lock_guard lock(mutex_);
    // Keeps a handle on each transfer for as long as the service lives.
    transfers_.push_back(std::move(transfer));
  }

 protected:
  void InitializeService() override { std::filesystem::create_directories(shared_->downloads); }
  void DeinitializeService() override { client_.CancelAll(); }

 private:
  std::shared_ptr<Shared> shared_;
  std::atomic<int> count_{0};
  Engine::Net::HttpClient client_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Engine::Net::HttpTransfer>> transfers_;
};

// Errors the core's error reporter announced instead of raising them.
struct ReportedError {
  std::string type;  // "ArgumentNullException:hideElementDisplayingAdHandler", "NotSupportedException", ...
  std::string message;
};

// Brings up backend, engine runtime and core for one square and takes them down again in reverse.
// SetUp registers the recording classes, StartCore configures and starts the core, and TakeSquare
// and ShowSquare then work on `square`. The core, its configuration and the class registry are
// static state, so whatever a test puts there has to be removed in TearDown.
class SquareFixture : public BackendTest::BackendFixture {
 protected:
  void SetUp() override {
    BackendTest::BackendFixture::SetUp();
    shared->downloads = folder.path() / "downloads";
    runtime = std::make_unique<Engine::Runtime>(EngineTest::TestOptions(folder.path()));
    // Makes the test's thread the main thread, on which a Show called from elsewhere has to start.
    Tamrel::Utility::ThreadUtility::SetMainThreadId();
    // Empties the registry first, so the kit's classes and the test's are registered exactly once
    // for this run.
    Tamrel::Utility::ReflectionUtility::Clear();
    Tamrel::RegisterKitCoreClasses();
    Tamrel::RegisterKitCrossPromoClasses();
    Register<Waterfall>("Test.Square.Waterfall", {"Tamrel.CrossPromo.IWaterfallsSource"});
    Register<Impressions>("Test.Square.Impressions", {"Tamrel.CrossPromo.IImpressionTarget"});
    Register<Clicks>("Test.Square.Clicks", {"Tamrel.CrossPromo.IClickTarget"});
    Register<Downloads>(Downloads::Name, {"Tamrel.ICoreService", "Tamrel.ICoreServiceBase", "Tamrel.Assets.IAssetsService"});
    // The returned handle is kept because the handler captures this fixture and must be removed
    // before the fixture goes.
    reported = Tamrel::Exceptions::WouldThrow += [this](const std::exception& error) {
      std::string type = "other";
      if (const auto* argument = dynamic_cast<const Tamrel::ArgumentNullException*>(&error))
        type = "ArgumentNullException:" + argument->ParamName();
      else if (dynamic_cast<const Tamrel::NotSupportedException*>(&error))
        type = "NotSupportedException";
      else if (dynamic_cast<const Tamrel::InvalidOperationException*>(&error))
        type = "InvalidOperationException";
      else if (dynamic_cast<const Tamrel::ArgumentOutOfRangeException*>(&error))
        type = "ArgumentOutOfRangeException";
      // The text is copied, as the exception is only lent to the handler.
      errors.push_back({type, error.what()});
    };
  }

  void TearDown() override {
    // The order matters: the square goes before the core it came from, the core before the runtime
    // whose frames and queue it uses, and the emulator last, when no transfer needs it any more.
    square.reset();
    // StartCore may have failed or not been called, so the core is shut down only if it is up.
    if (Core::IsInitialized()) Core::ShutDown(true);
    Core::CoreInitializer().ResetConfig();
    Tamrel::Exceptions::WouldThrow -= reported;
    Tamrel::Utility::ReflectionUtility::Clear();
    runtime.reset();
    BackendTest::BackendFixture::TearDown();
  }

  // Every object the factory makes receives the same `shared`, which is how the test sees what the
  // core's own instances record. T needs a constructor that takes that pointer.
  template <class T>
  void Register(const std::string& name, std::vector<std::string> interfaces) {
    auto info = Tamrel::Utility::TypeInfo::Of(name, std::move(interfaces));
    info.factory = [s = shared] { return std::unique_ptr<Tamrel::Utility::ReflectedObject>(std::make_unique<T>(s)); };
    Tamrel::Utility::ReflectionUtility::Register(std::move(info));
  }

  // Starts the core with the squares of `apps` (folders of the emulator's content) for
  // placement "menu", and waits until the first of them is ready.
  void StartCore(const std::vector<std::string>& apps, int behaviourOnClick = 1) {
    // The order of `apps` is the order of the waterfall, and the tests expect the creatives to
    // play in it.
    for (const auto& app : apps) {
      Tamrel::CrossPromo::WaterfallEntry entry;
      // Not among the device profile's installed packages, which the ad filter leaves out.
      entry.internalId = "com.promoted." + app;
      entry.displayName = app;
      entry.targetPlacement = "menu";
      entry.creationId = app + "-video";
      entry.mediaType = "video";
      entry.contentAssetsUrl["video"] = Url("/content/" + app + "/promo.mp4");
      shared->waterfall.push_back(entry);
    }
    // Starts from a clean local configuration and then lays the test's values over it; the other
    // way round they would be lost.
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(
        R"({"diagnostics": {"throwExceptions": false},
            "servicesFacade": {"servicesConfig": {"assetsServiceType": "Test.Square.Downloads"}},
            "CrossPromo": {"waterfallsSource": "Test.Square.Waterfall",
                           "embeddedSquareConfiguration": {"adsDownloadedInAdvance": 4, "behaviourOnClick": )" +
        std::to_string(behaviourOnClick) + "}}}"));
    // Empty means no answer yet, which differs from a start that answered false: the first
    // assertion catches a missing answer, the second a failed start.
    std::optional<bool> started;
    Core::Initialize([&started](bool success) { started = success; });
    ASSERT_TRUE(RunUntil([&] { return started.has_value(); }));
    ASSERT_TRUE(started.value_or(false));
    service = Core::GetService<Tamrel::CrossPromo::CrossPromoService>();
    ASSERT_NE(service, nullptr);
    Tamrel::CrossPromo::EnableEmbeddedSquares(*service);
    // Frames have to run here, because the waterfall is posted to the main-thread queue and the
    // first video must arrive after that.
    ASSERT_TRUE(RunUntil([&] { return service->IsAdAvailable(AdUnit::EmbeddedSquare, "menu"); }));
  }

  // Waits, without running frames, until `count` videos have reached their ads. The queue asks
  // for the next ad's video when an impression moves it on.
  void WaitForDownloads(int count) {
    // Allows at least ten seconds of real time, since each of the 10000 rounds sleeps for a
    // millisecond.
    for (int i = 0; i < 10000 && shared->downloaded.load() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(shared->downloaded.load(), count);
  }

  std::shared_ptr<EmbeddedSquare> TakeSquare() {
    auto ad = service->GetAd(AdUnit::EmbeddedSquare, "menu");
    auto taken = std::dynamic_pointer_cast<EmbeddedSquare>(ad);
    // Does not stop the test: on failure the caller gets a null pointer back.
    EXPECT_NE(taken, nullptr);
    return taken;
  }

  // Shows the square on a fresh host object, counting its notifications.
  void ShowSquare() {
    host = Engine::GameObject::Create("panel");
    // The counters are attached before Show, because the first Shown event is raised inside that
    // call. Calling this twice for one square would count each event twice.
    square->Shown() += [this] { ++shown; };
    square->Hidden() += [this] { ++hidden; };
    square->ShowFailed() += [this] { ++showFailed; };
    square->Clicked() += [this] { ++clicked; };
    square->Show(texture, host, [this](EmbeddedSquare&) { ++hideCalls; });
  }

  void Frame() { runtime->Step(kFrame); }
  // Frames for `seconds` of game time.
  void Play(double seconds) {
    // Rounds to the nearest frame. As a float, 1/30 is slightly too large, so 7 s divided by it
    // gives just under 210 and plain truncation would lose a frame.
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) Frame();
  }
  template <class F>
  bool RunUntil(F done) {
    // Asks `done` before the first frame and again around each one, so it must have no side
    // effects. The limit of 5000 frames is about 167 s of game time; the sleep gives downloads and
    // decoding real time to catch up.
    for (int i = 0; i < 5000 && !done(); ++i) {
      Frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  static constexpr float kFrame = 1.0f / 30.0f;
  EngineTest::TempFolder folder;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::unique_ptr<Engine::Runtime> runtime;
  // Owned by the core, so it is of no use once TearDown has shut the core down.
  Tamrel::CrossPromo::CrossPromoService* service = nullptr;
  std::shared_ptr<EmbeddedSquare> square;
  std::shared_ptr<Engine::Media::RenderTexture> texture = std::make_shared<Engine::Media::RenderTexture>(128, 128, "square");
  Engine::GameObject* host = nullptr;
  int shown = 0;
  int hidden = 0;
  int showFailed = 0;
  int clicked = 0;
  int hideCalls = 0;
  std::vector<ReportedError> errors;
  Engine::Event<const std::exception&>::Handler reported;
};

}  // namespace SquareTest
