// Scenes by name: registration of scene builders, loading (at once or in the background),
// the active scene, empty scenes created at run time, and the scene of objects that survive loads.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/Event.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Scene.h"

namespace Engine {

class Runtime;

// Lets a scene's background preparation report how far it is (0 to 1).
class LoadProgress {
 public:
  explicit LoadProgress(std::atomic<float>& share) : share_(share) {}
  void Report(float share) { share_ = share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share); }

 private:
  std::atomic<float>& share_;
};

struct SceneDefinition {
  // Builds the scene's objects on the main thread; runs inside a build batch, so Awake and
  // OnEnable of the new components run after the whole scene exists.
  std::function<void(Scene&)> build;
  // Optional work done on a worker thread before activation (reading files, decoding data).
  // Must not touch scene objects.
  std::function<void(LoadProgress&)> prepare;
  // Optional work on the main thread after `prepare`, one call per frame until it returns true,
  // whether or not activation is allowed yet. Each call runs inside a build batch: what it
  // makes wakes at the end of the call (an inactive root keeps it asleep instead). Its objects
  // are held apart from the loaded scenes and become part of the scene when it activates,
  // before `build` runs. A load at once (LoadScene) skips the stage: `build` must then make
  // everything itself.
  std::function<bool(LoadProgress&)> stage;
};

// The runtime's scene state; reached through the SceneManager facade.
class SceneSystem {
 public:
  explicit SceneSystem(Runtime& runtime);
  ~SceneSystem();

  void Register(std::string name, SceneDefinition definition);
  bool IsRegistered(std::string_view name) const;

  void LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  Scene* CreateScene(std::string name);
  Scene* activeScene() const { return active_; }
  bool SetActiveScene(Scene* scene);
  Scene* GetSceneByName(std::string_view name) const;
  // Loaded scenes, not counting the scene of objects that survive loads.
  int sceneCount() const;
  Scene* dontDestroyOnLoadScene();

  // Frame phases.
  void UpdateAsyncLoads();
  void ApplyPendingLoad();

  Event<Scene*> sceneLoaded;
  Event<Scene*> sceneUnloaded;

 private:
  void LoadNow(const std::string& name, Scene* held = nullptr);
  void RunStage(AsyncOperation& op, const SceneDefinition& definition);
  void UnloadAllForSingleLoad();
  Scene* NewScene(std::string name);
  void DestroyScene(Scene* scene);

  Runtime& runtime_;
  std::map<std::string, SceneDefinition, std::less<>> definitions_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* active_ = nullptr;
  Scene* dontDestroy_ = nullptr;
  int nextHandle_ = 1;
  std::vector<std::shared_ptr<AsyncOperation>> loads_;
  std::string pendingLoad_;
  bool hasPendingLoad_ = false;
};

class SceneManager {
 public:
  static void RegisterScene(std::string name, std::function<void(Scene&)> build,
                            std::function<void(LoadProgress&)> prepare = {},
                            std::function<bool(LoadProgress&)> stage = {});
  static bool IsRegistered(std::string_view name);
  // Replaces every loaded scene with `name`: at the end of the current frame, or at once when
  // called outside a frame. An unknown name logs an error and changes nothing.
  static void LoadScene(std::string_view name);
  // Starts loading `name` in the background. An unknown name logs an error and returns an
  // operation that never completes.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  // Adds an empty scene with this name next to the loaded ones.
  static Scene* CreateScene(std::string name);
  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* scene);
  static Scene* GetSceneByName(std::string_view name);
  static int sceneCount();
  static Event<Scene*>& sceneLoaded();
  static Event<Scene*>& sceneUnloaded();
};

}  // namespace Engine
