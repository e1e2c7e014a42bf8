// Runtime: the engine instance. Owns the objects, scenes, time, routines, main-thread queue and
// persistent store, and runs frames in a fixed order:
//   input handlers; background scene loads; fixed steps (FixedUpdate, physics handlers);
//   Start of new components, Update; routines; main-thread queue; after-routine handlers
//   (tweens); LateUpdate; delayed destroys; render handlers; end-of-frame routines; delayed
//   destroys requested since, and scene loads requested during the frame.
// One runtime runs at a time, on the thread that created it; the static facades (Time,
// Application, SceneManager, PlayerPrefs, GameObject::Create) reach it through Current().
#pragma once

#include <chrono>
#include <functional>
#include <type_traits>
#include <typeindex>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"

namespace Engine {

class World;
class SceneSystem;
class RoutineScheduler;
class MainThreadQueue;
class PrefsStore;

struct RunOptions {
  // Real time comes from the system clock; a manual clock advances only with Step and
  // AdvanceRealtime, so tests can wait "seconds of real time" without waiting.
  bool manualClock = false;
  // When set, Run() steps frames of this length back to back instead of following the clock.
  std::optional<float> fixedFrameTime;
  // Folders; empty ones get defaults (packaged assets for data, per-user folders otherwise).
  std::string dataPath;
  std::string persistentDataPath;
  std::string temporaryCachePath;
  std::string streamingAssetsPath;
  std::string applicationPackagePath;  // the package (zip archive or folder); empty: dataPath
  bool batchMode = false;
  std::string identifier = "com.vantorq.copter";
  std::string version = "1.0.0";
  std::string productName = "Copter";
  std::string companyName = "Vantorq";
  // Hand URLs given to Application::OpenURL to xdg-open (otherwise they are only recorded).
  bool openURLWithSystem = false;
  // The emulated screen: pixels, density and orientation (a portrait phone by default).
  int screenWidth = 1080;
  int screenHeight = 1920;
  float screenDpi = 420.0f;
  ScreenOrientation screenOrientation = ScreenOrientation::Portrait;
};

enum class FramePhase { Input, FixedStep, AfterRoutines, Render };

// An engine facility created on first use (input, tweens, physics, rendering). It is built
// with the runtime, may register frame handlers, and outlives every scene object.
class RuntimeSubsystem {
 public:
  virtual ~RuntimeSubsystem() = default;
};
enum class StartupHook { BeforeSceneLoad, AfterSceneLoad };

class Runtime {
 public:
  explicit Runtime(RunOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The running runtime; throws std::logic_error when there is none.
  static Runtime& Current();
  static Runtime* TryCurrent();

  // Runs the before-load hooks, loads `firstScene` and runs the after-load hooks.
  void Boot(std::string_view firstScene);
  // One frame whose unscaled length is `unscaledDeltaTime` seconds.
  void Step(float unscaledDeltaTime);
  void StepFrames(int frames, float unscaledDeltaTime);
  // Moves the manual real-time clock forward without running a frame.
  void AdvanceRealtime(double seconds);
  // Real time since start-up, now (the manual clock's value with a manual clock).
  double RealtimeNow() const;
  // Runs frames until Quit (or `maxFrames` frames), following the clock and capped at the
  // target frame rate, or back to back with options.fixedFrameTime. Returns the frames run.
  int Run(int maxFrames = -1);
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  bool inFrame() const { return inFrame_; }

  // Application notifications, forwarded to every component.
  void SetPaused(bool paused);
  void SetFocused(bool focused);

  // Hooks for engine subsystems (input, physics, tweens, rendering). Returns an id for removal.
  int AddFrameHandler(FramePhase phase, std::function<void()> handler);
  void RemoveFrameHandler(int id);
  void AddStartupHook(StartupHook when, std::function<void()> hook);

  // The subsystem of type T (constructed from Runtime& on first use).
  template <class T>
  T& Subsystem() {
    static_assert(std::is_base_of_v<RuntimeSubsystem, T>);
    if (T* existing = FindSubsystem<T>()) return *existing;
    auto created = std::make_unique<T>(*this);
    T& ref = *created;
    subsystems_.push_back({std::type_index(typeid(T)), std::move(created)});
    return ref;
  }
  template <class T>
  T* FindSubsystem() const {
    const std::type_index key(typeid(T));
    for (const auto& s : subsystems_)
      if (s.type == key) return static_cast<T*>(s.object.get());
    return nullptr;
  }

  TimeState& time() { return time_; }
  ApplicationState& application() { return app_; }
  World& world() { return *world_; }
  SceneSystem& scenes() { return *scenes_; }
  RoutineScheduler& routines() { return *routines_; }
  MainThreadQueue& mainThread() { return *mainThread_; }
  // Opened on first use in the persistent data folder.
  PrefsStore& prefs();
  const RunOptions& options() const { return options_; }

 private:
  void ApplyDefaults();
  void RunHandlers(FramePhase phase);
  void RunFixedSteps();
  void Shutdown();

  RunOptions options_;
  TimeState time_;
  ApplicationState app_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneSystem> scenes_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::shared_ptr<MainThreadQueue> mainThread_;
  std::unique_ptr<PrefsStore> prefs_;
  struct SubsystemEntry {
    std::type_index type;
    std::unique_ptr<RuntimeSubsystem> object;
  };
  std::vector<SubsystemEntry> subsystems_;
  struct Handler {
    int id;
    FramePhase phase;
    std::function<void()> run;
  };
  std::vector<Handler> handlers_;
  int nextHandlerId_ = 1;
  std::vector<std::function<void()>> beforeSceneLoad_;
  std::vector<std::function<void()>> afterSceneLoad_;
  std::chrono::steady_clock::time_point start_;
  double manualRealtime_ = 0.0;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  bool shutDown_ = false;
};

}  // namespace Engine
