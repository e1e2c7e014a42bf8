// Scene registration, loading and unloading.
#include "engine/scene/SceneManager.h"

#include <algorithm>

#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/World.h"

namespace Engine {
namespace {

// Looked up on every call, so the static facade holds no scene state and follows whichever runtime
// is current.
SceneSystem& Scenes() { return Runtime::Current().scenes(); }

constexpr float kPreparedProgress = 0.9f;
constexpr const char* kDontDestroyOnLoadName = "DontDestroyOnLoad";

}  // namespace

SceneSystem::SceneSystem(Runtime& runtime) : runtime_(runtime) { active_ = NewScene("Untitled"); }

SceneSystem::~SceneSystem() {
  // Callers share ownership of the operations and may keep them longer than this system, so the
  // workers are joined here rather than left to the operations' destructors.
  for (auto& op : loads_)
    if (op->worker_.joinable()) op->worker_.join();
}

void SceneSystem::Register(std::string name, SceneDefinition definition) {
  definitions_[std::move(name)] = std::move(definition);
}

bool SceneSystem::IsRegistered(std::string_view name) const { return definitions_.find(name) != definitions_.end(); }

// Scenes are held by unique_ptr, so the returned pointer stays valid when the vector grows.
Scene* SceneSystem::NewScene(std::string name) {
  scenes_.push_back(std::make_unique<Scene>(std::move(name), nextHandle_++));
  return scenes_.back().get();
}

Scene* SceneSystem::CreateScene(std::string name) {
  // The lookup passes over holding scenes, so the name of a scene that is still being staged
  // counts as free.
  if (GetSceneByName(name)) {
    Debug::LogError("A scene named '" + name + "' is already loaded.");
    return nullptr;
  }
  return NewScene(std::move(name));
}

bool SceneSystem::SetActiveScene(Scene* scene) {
  if (!scene || scene == dontDestroy_ || scene->holding_ || !scene->isLoaded()) return false;
  active_ = scene;
  return true;
}

Scene* SceneSystem::GetSceneByName(std::string_view name) const {
  for (const auto& s : scenes_)
    if (s.get() != dontDestroy_ && !s->holding_ && s->name() == name) return s.get();
  return nullptr;
}

int SceneSystem::sceneCount() const {
  return static_cast<int>(std::count_if(scenes_.begin(), scenes_.end(),
                                        [&](const auto& s) { return s.get() != dontDestroy_ && !s->holding_; }));
}

Scene* SceneSystem::dontDestroyOnLoadScene() {
  // Made on first use. It sits in scenes_ like the others, which is why lookup, count and
  // unloading each have to filter it out.
  if (!dontDestroy_) dontDestroy_ = NewScene(kDontDestroyOnLoadName);
  return dontDestroy_;
}

void SceneSystem::LoadScene(std::string_view name) {
  if (!IsRegistered(name)) {
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered.");
    return;
  }
  // Within a frame only the name is noted, and a later call overwrites it: LoadScene("A") followed
  // by LoadScene("B") loads just B.
  if (runtime_.inFrame()) {
    pendingLoad_ = std::string(name);
    hasPendingLoad_ = true;
    return;
  }
  LoadNow(std::string(name));
}

void SceneSystem::ApplyPendingLoad() {
  if (!hasPendingLoad_) return;
  // Cleared before the load, so that scene code calling LoadScene meanwhile can raise it again for
  // the next call.
  hasPendingLoad_ = false;
  LoadNow(std::move(pendingLoad_));
}

std::shared_ptr<AsyncOperation> SceneSystem::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>(std::string(name));
  auto it = definitions_.find(name);
  if (it == definitions_.end()) {
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered.");
    op->known_ = false;
    // Returned without joining loads_, so UpdateAsyncLoads never advances it and its progress
    // stays 0.
    return op;
  }
  op->staged_ = !it->second.stage;
  if (it->second.prepare) {
    // The worker gets its own copy, since registering the name again would replace the function in
    // the map while it runs.
    auto prepare = it->second.prepare;
    // Captured raw: a shared_ptr in the worker could become the last owner and make the thread
    // join itself. The destructor's join keeps the pointer valid.
    AsyncOperation* raw = op.get();
    raw->worker_ = std::thread([raw, prepare] {
      LoadProgress progress(raw->preparedShare_);
      try {
        prepare(progress);
      } catch (...) {
        // An exception leaving the thread would end the process. After a failure the load still
        // counts as prepared and goes on to activate.
        Debug::LogException(std::current_exception());
      }
      // Set last: once the main thread reads true here, it also sees everything `prepare` wrote.
      raw->prepared_ = true;
    });
  } else {
    op->prepared_ = true;
  }
  loads_.push_back(op);
  return op;
}

void SceneSystem::RunStage(AsyncOperation& op, const SceneDefinition& definition) {
  // Made by the first stage call and reused by the later ones, so objects gather in one scene over
  // several frames.
  if (!op.holding_) {
    op.holding_ = NewScene(op.sceneName_);
    op.holding_->holding_ = true;
  }
  // The stage's objects go into the holding scene; the active scene is back before anything else runs.
  Scene* const active = active_;
  active_ = op.holding_;
  World& world = runtime_.world();
  world.BeginBuild();
  LoadProgress progress(op.stagedShare_);
  try {
    op.staged_ = definition.stage(progress);
  } catch (...) {
    Debug::LogError("Staging scene '" + op.sceneName_ + "' failed");
    Debug::LogException(std::current_exception());
    // Counts as finished, or the failing stage would be called again every frame; activation goes
    // on with what was built so far.
    op.staged_ = true;
  }
  // Also reached after a failure, because the batch depth must return to zero before any held-back
  // Awake can run.
  world.EndBuild();
  active_ = active;
}

void SceneSystem::UpdateAsyncLoads() {
  // A scene with a stage spends the first half of the bar preparing and the second staging.
  for (const auto& load : loads_) {
    AsyncOperation& op = *load;
    const float prepared = op.prepared_ ? 1.0f : op.preparedShare_.load();
    float total = prepared;
    // With a stage, preparation at 0.4 gives 0.2 and progress 0.18; once prepared, a stage share
    // of 0.5 gives 0.75 and progress 0.675.
    if (!op.staged_) total = 0.5f * prepared + (op.prepared_ ? 0.5f * op.stagedShare_.load() : 0.0f);
    op.progress_ = kPreparedProgress * total;
  }
  // Loads activate in the order they were started, one per frame. The activation runs scene
  // code that may start further loads, so the list is left before it begins.
  if (loads_.empty()) return;
  // This copy keeps the operation alive after it is erased from loads_. A front load that is
  // unprepared or not allowed to activate holds up all those behind it.
  const std::shared_ptr<AsyncOperation> op = loads_.front();
  if (!op->prepared_) return;
  if (!op->staged_) {
    // The stage's frames come after the preparation; activation waits for the last of them.
    if (auto it = definitions_.find(op->sceneName_); it != definitions_.end() && it->second.stage) {
      RunStage(*op, it->second);
      // Returns even when this call finished the stage, so activation comes in a later update at
      // the earliest.
      return;
    }
    // Reached when the name was registered again without a stage after this load began.
    op->staged_ = true;
  }
  if (!op->allowSceneActivation_) return;
  if (op->worker_.joinable()) op->worker_.join();
  loads_.erase(loads_.begin());
  Scene* const held = op->holding_;
  // Cleared because LoadNow frees the holding scene.
  op->holding_ = nullptr;
  LoadNow(op->sceneName_, held);
  op->progress_ = 1.0f;
  // Set before the event, so handlers already see the operation as done.
  op->done_ = true;
  op->completed(*op);
}

void SceneSystem::UnloadAllForSingleLoad() {
  // Collected first, because DestroyScene erases from scenes_ and would upset a direct walk over
  // it.
  std::vector<Scene*> unloading;
  for (auto& s : scenes_)
    if (s.get() != dontDestroy_ && !s->holding_) unloading.push_back(s.get());
  for (Scene* s : unloading) DestroyScene(s);
}

void SceneSystem::DestroyScene(Scene* scene) {
  // OnDestroy callbacks may create objects in the dying scene; they go with it.
  for (int round = 0; round < 16 && !scene->roots_.empty(); ++round) runtime_.world().DestroySceneObjects(*scene);
  scene->loaded_ = false;
  if (active_ == scene) active_ = nullptr;
  // Raised before the scene is freed, so handlers get a usable pointer; the active scene may be
  // null at this point.
  sceneUnloaded(scene);
  std::erase_if(scenes_, [&](const auto& s) { return s.get() == scene; });
}

void SceneSystem::LoadNow(const std::string& name, Scene* held) {
  auto it = definitions_.find(name);
  if (it == definitions_.end()) return;
  const SceneDefinition definition = it->second;  // the builder may register scenes
  UnloadAllForSingleLoad();
  Scene* scene = NewScene(name);
  active_ = scene;
  World& world = runtime_.world();
  if (held) {
    // What the stage built joins the new scene, in the order it was made.
    const std::vector<GameObject*> roots = held->roots_;
    for (GameObject* root : roots) world.MoveToScene(*root, scene);
    // Dropped without sceneUnloaded, as the holding scene was never announced as loaded.
    std::erase_if(scenes_, [&](const auto& s) { return s.get() == held; });
  }
  world.BeginBuild();
  try {
    if (definition.build) definition.build(*scene);
  } catch (...) {
    Debug::LogError("Building scene '" + name + "' failed");
    Debug::LogException(std::current_exception());
  }
  // A failed build keeps what it made so far, and sceneLoaded is still raised.
  world.EndBuild();
  sceneLoaded(scene);
}

// ---- static facade ----

void SceneManager::RegisterScene(std::string name, std::function<void(Scene&)> build,
                                 std::function<void(LoadProgress&)> prepare, std::function<bool(LoadProgress&)> stage) {
  Scenes().Register(std::move(name), SceneDefinition{std::move(build), std::move(prepare), std::move(stage)});
}
bool SceneManager::IsRegistered(std::string_view name) { return Scenes().IsRegistered(name); }
void SceneManager::LoadScene(std::string_view name) { Scenes().LoadScene(name); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  return Scenes().LoadSceneAsync(name);
}
Scene* SceneManager::CreateScene(std::string name) { return Scenes().CreateScene(std::move(name)); }
Scene* SceneManager::GetActiveScene() { return Scenes().activeScene(); }
bool SceneManager::SetActiveScene(Scene* scene) { return Scenes().SetActiveScene(scene); }
Scene* SceneManager::GetSceneByName(std::string_view name) { return Scenes().GetSceneByName(name); }
int SceneManager::sceneCount() { return Scenes().sceneCount(); }
Event<Scene*>& SceneManager::sceneLoaded() { return Scenes().sceneLoaded; }
Event<Scene*>& SceneManager::sceneUnloaded() { return Scenes().sceneUnloaded; }

}  // namespace Engine
