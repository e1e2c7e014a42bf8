// The engine instance: construction, the frame order, the real-time loop and shutdown.
#include "engine/runtime/Runtime.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "engine/async/MainThreadQueue.h"
#include "engine/async/RoutineScheduler.h"
#include "engine/log/Debug.h"
#include "engine/runtime/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefsStore.h"

// Where packaged data lies below an install prefix; the build passes its own layout.
#ifndef COPTER_DATA_LAYOUT
#define COPTER_DATA_LAYOUT "share/copter/assets"
#endif

namespace Engine {
namespace {

Runtime* current = nullptr;

std::filesystem::path UserFolder(const char* xdgVariable, const char* fallback) {
  if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / fallback;
  return std::filesystem::temp_directory_path();
}

// Packaged data found from the executable, so that the program can move with its data: an
// "assets" folder beside it (an unpacked archive), else the install layout below the nearest
// folder above it that has one (<prefix>/bin/program; a build tree links the layout at its
// top). Without either, "assets" in the working folder.
std::filesystem::path DefaultDataFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return "assets";
  if (const auto beside = program.parent_path() / "assets"; std::filesystem::is_directory(beside, error)) return beside;
  for (std::filesystem::path folder = program.parent_path();; folder = folder.parent_path()) {
    if (const auto below = folder / COPTER_DATA_LAYOUT; std::filesystem::is_directory(below, error)) return below;
    if (folder == folder.parent_path()) break;
  }
  return "assets";
}

}  // namespace

Runtime& Runtime::Current() {
  if (!current) throw std::logic_error("no engine runtime is running");
  return *current;
}

Runtime* Runtime::TryCurrent() { return current; }

Runtime::Runtime(RunOptions options) : options_(std::move(options)), start_(std::chrono::steady_clock::now()) {
  if (current) throw std::logic_error("an engine runtime is already running");
  current = this;
  ApplyDefaults();
  mainThread_ = std::make_shared<MainThreadQueue>();
  MainThreadQueue::SetCurrent(mainThread_);
  routines_ = std::make_unique<RoutineScheduler>(*this);
  world_ = std::make_unique<World>(*this);
  scenes_ = std::make_unique<SceneSystem>(*this);
}

Runtime::~Runtime() {
  Shutdown();
  scenes_.reset();
  world_.reset();
  // Newest first: a subsystem may use the ones created before it.
  while (!subsystems_.empty()) subsystems_.pop_back();
  routines_.reset();
  prefs_.reset();
  MainThreadQueue::SetCurrent(nullptr);
  mainThread_->Clear();
  current = nullptr;
}

void Runtime::ApplyDefaults() {
  app_.dataPath = options_.dataPath.empty() ? DefaultDataFolder().string() : options_.dataPath;
  const std::filesystem::path company = options_.companyName;
  // Batch runs (headless tools, scripted runs) keep their saved data and cache apart from
  // the player's.
  const std::filesystem::path product = options_.productName + (options_.batchMode ? "-batch" : "");
  app_.persistentDataPath = options_.persistentDataPath.empty()
                                ? (UserFolder("XDG_DATA_HOME", ".local/share") / company / product).string()
                                : options_.persistentDataPath;
  app_.temporaryCachePath = options_.temporaryCachePath.empty()
                                ? (UserFolder("XDG_CACHE_HOME", ".cache") / company / product).string()
                                : options_.temporaryCachePath;
  app_.streamingAssetsPath = options_.streamingAssetsPath.empty()
                                 ? (std::filesystem::path(app_.dataPath) / "StreamingAssets").string()
                                 : options_.streamingAssetsPath;
  app_.identifier = options_.identifier;
  app_.version = options_.version;
  app_.productName = options_.productName;
  app_.companyName = options_.companyName;
  app_.isBatchMode = options_.batchMode;
  app_.openURLWithSystem = options_.openURLWithSystem;
  app_.screenWidth = std::max(1, options_.screenWidth);
  app_.screenHeight = std::max(1, options_.screenHeight);
  app_.screenDpi = options_.screenDpi;
  app_.screenOrientation = options_.screenOrientation;
}

PrefsStore& Runtime::prefs() {
  if (!prefs_) prefs_ = std::make_unique<PrefsStore>(std::filesystem::path(app_.persistentDataPath) / "prefs.sqlite");
  return *prefs_;
}

double Runtime::RealtimeNow() const {
  if (options_.manualClock) return manualRealtime_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Runtime::AdvanceRealtime(double seconds) {
  if (seconds > 0.0) manualRealtime_ += seconds;
}

void Runtime::Boot(std::string_view firstScene) {
  time_.realtime = RealtimeNow();
  for (auto& hook : beforeSceneLoad_) hook();
  scenes_->LoadScene(firstScene);
  for (auto& hook : afterSceneLoad_) hook();
}

void Runtime::Step(float unscaledDeltaTime) {
  const float unscaled = std::max(0.0f, unscaledDeltaTime);
  if (options_.manualClock) manualRealtime_ += unscaled;
  inFrame_ = true;

  time_.frameCount += 1;
  time_.unscaledDeltaTime = unscaled;
  time_.deltaTime = unscaled * time_.timeScale;
  time_.unscaledTime += unscaled;
  time_.time += time_.deltaTime;
  time_.realtime = RealtimeNow();

  RunHandlers(FramePhase::Input);
  scenes_->UpdateAsyncLoads();
  RunFixedSteps();
  world_->RunStarts();
  world_->RunUpdates();
  routines_->ResumeDue();
  mainThread_->Drain();
  RunHandlers(FramePhase::AfterRoutines);
  world_->RunLateUpdates();
  // Objects destroyed during the frame are gone before it is drawn; destroys asked for while
  // drawing or at the end of the frame are carried out before the next frame starts.
  world_->ProcessPendingDestroys(time_.time);
  RunHandlers(FramePhase::Render);
  routines_->ResumeEndOfFrame();
  world_->ProcessPendingDestroys(time_.time);
  inFrame_ = false;
  scenes_->ApplyPendingLoad();
}

void Runtime::StepFrames(int frames, float unscaledDeltaTime) {
  for (int i = 0; i < frames; ++i) Step(unscaledDeltaTime);
}

void Runtime::RunFixedSteps() {
  // Fixed steps catch up with game time, at most a third of a second's worth in one frame;
  // time beyond that is dropped rather than owed, so a long stall cannot snowball.
  const double limit = std::min(time_.time, time_.fixedTime + std::max(time_.maximumDeltaTime, time_.fixedDeltaTime));
  time_.inFixedStep = true;
  while (time_.fixedTime + time_.fixedDeltaTime <= limit + 1e-9) {
    time_.fixedTime += time_.fixedDeltaTime;
    world_->RunFixedUpdates();
    RunHandlers(FramePhase::FixedStep);
  }
  time_.inFixedStep = false;
  if (time_.fixedTime + time_.fixedDeltaTime <= time_.time + 1e-9) time_.fixedTime = time_.time;
}

int Runtime::Run(int maxFrames) {
  using Clock = std::chrono::steady_clock;
  int frames = 0;
  auto last = Clock::now();
  while (!quitRequested_ && (maxFrames < 0 || frames < maxFrames)) {
    const auto frameStart = Clock::now();
    if (options_.fixedFrameTime) {
      Step(*options_.fixedFrameTime);
    } else {
      const float elapsed = std::chrono::duration<float>(frameStart - last).count();
      Step(std::min(elapsed, time_.maximumDeltaTime));
      last = frameStart;
      if (app_.targetFrameRate > 0) {
        std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(1.0 / app_.targetFrameRate)));
      }
    }
    ++frames;
  }
  return frames;
}

void Runtime::SetPaused(bool paused) {
  if (app_.isPaused == paused) return;
  app_.isPaused = paused;
  world_->Broadcast([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Runtime::SetFocused(bool focused) {
  if (app_.isFocused == focused) return;
  app_.isFocused = focused;
  world_->Broadcast([focused](Component& c) { c.OnApplicationFocus(focused); });
}

int Runtime::AddFrameHandler(FramePhase phase, std::function<void()> handler) {
  const int id = nextHandlerId_++;
  handlers_.push_back({id, phase, std::move(handler)});
  return id;
}

void Runtime::RemoveFrameHandler(int id) {
  for (auto& h : handlers_)
    if (h.id == id) h.run = nullptr;  // removed after the walk; handlers may remove themselves
}

void Runtime::RunHandlers(FramePhase phase) {
  const std::size_t count = handlers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (handlers_[i].phase != phase || !handlers_[i].run) continue;
    auto run = handlers_[i].run;  // the list may grow while it runs
    try {
      run();
    } catch (...) {
      Debug::LogException(std::current_exception());
    }
  }
  std::erase_if(handlers_, [](const Handler& h) { return !h.run; });
}

void Runtime::AddStartupHook(StartupHook when, std::function<void()> hook) {
  (when == StartupHook::BeforeSceneLoad ? beforeSceneLoad_ : afterSceneLoad_).push_back(std::move(hook));
}

void Runtime::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  world_->Broadcast([](Component& c) { c.OnApplicationQuit(); });
  if (prefs_) prefs_->Save();
  world_->DestroyAll();
  routines_->StopAll();
  mainThread_->Clear();
}

}  // namespace Engine
