// World: owns every game object of the run and drives the component lifecycle: awake, enable,
// start, per-frame hooks, disable, destroy. Objects added or destroyed while the world walks its
// lists take effect safely: hook lists skip removed entries, destroyed objects are unlinked at
// once but freed only when no callback is running.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace Engine {

class Runtime;
class Scene;

class World {
 public:
  explicit World(Runtime& runtime);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  GameObject* Create(std::string name, Scene* scene);

  // A build batch (scene or template) holds back Awake/OnEnable until the outermost batch ends.
  void BeginBuild() { ++buildDepth_; }
  void EndBuild();

  // Lifecycle changes requested by objects and components.
  void Attached(Component& component);
  void SetActive(GameObject& object, bool active);
  void SetEnabled(Component& component, bool enabled);
  void SetParent(Transform& child, Transform* parent, bool worldPositionStays);
  void MoveToScene(GameObject& root, Scene* scene);

  // Frame phases.
  void RunStarts();
  void RunFixedUpdates();
  void RunUpdates();
  void RunLateUpdates();
  // Calls `hook` on every component of every object active in the hierarchy.
  void Broadcast(const std::function<void(Component&)>& hook);

  // Destruction.
  void Destroy(Object* object, double atGameTime);
  void DestroyImmediate(Object* object);
  void ProcessPendingDestroys(double gameTime);
  void DestroySceneObjects(Scene& scene);
  void DestroyAll();
  void FreeDestroyed();

  // Queries.
  GameObject* Find(std::string_view nameOrPath) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& go : objects_) {
      if (!includeInactive && !go->activeInHierarchy()) continue;
      for (T* t : go->GetComponents<T>()) out.push_back(t);
    }
    return out;
  }
  std::size_t objectCount() const { return objects_.size(); }
  // Grows whenever a component that overrides a contact hook is added or destroyed, so the
  // physics can keep what it learnt of objects' contact hooks while this stays put.
  std::uint64_t contactHooksChangeCount() const { return contactHooksChanges_; }
  // Change reports for one watcher (the physics): a watched transform joins the changed list
  // at its first change after each TakeChangedTransforms, unless reports are paused (while
  // the watcher itself moves transforms it already knows about). Destroyed ones leave the list.
  void WatchTransform(Transform& transform) { transform.watched_ = true; }
  void PauseTransformReports(bool paused) { reportsPaused_ = paused; }
  // The transforms changed since the last call; `out` is cleared first.
  void TakeChangedTransforms(std::vector<Transform*>& out);
  void ReportChange(Transform& transform) {
    if (reportsPaused_) return;
    transform.reported_ = true;
    changedTransforms_.push_back(&transform);
  }

  // Contact-hook gains for one watcher (the physics): a watched object that gets a component
  // overriding a contact hook joins a list, once until the watcher takes it.
  void WatchContactHooks(GameObject& object) { object.hooksWatched_ = true; }
  // The watched objects that gained a contact hook since the last call; `out` is cleared first.
  void TakeContactHookGains(std::vector<GameObject*>& out);

  // Grows whenever an object changes layer.
  std::uint64_t layerChangeCount() const { return layerChanges_; }
  void NoteLayerChange() { ++layerChanges_; }

  // Runs a hook with the world marked as inside a callback; exceptions are logged.
  void Invoke(Component& component, void (Component::*hook)());
  // A routine step counts as a callback, so nothing it destroys is freed while it runs. When
  // the last callback ends outside a frame, what was destroyed meanwhile is freed.
  void BeginCallback() { ++callbackDepth_; }
  void EndCallback();

 private:
  class HookList {
   public:
    void Add(Component* component, std::int32_t& index);
    void Remove(std::int32_t& index);
    template <class F>
    void ForEach(int slot, F&& call);

   private:
    void Compact(int slot);
    std::vector<Component*> items_;
    std::size_t holes_ = 0;
    int walking_ = 0;
  };

  void Activate(Component& component);
  void Deactivate(Component& component);
  void RefreshActive(GameObject& object);
  void NotifyParentChanged(GameObject& root);
  void DestroyObjectNow(GameObject& object);
  void DestroyComponentNow(Component& component);
  void Unlink(GameObject& object);
  void Bury(GameObject& object);

  Runtime& runtime_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  HookList hooks_[3];
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<Component>> pendingAwake_;
  struct PendingDestroy {
    Ref<Object> object;
    double at;
  };
  std::vector<PendingDestroy> pendingDestroys_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  std::uint64_t contactHooksChanges_ = 0;
  std::uint64_t layerChanges_ = 0;
  std::vector<Transform*> changedTransforms_;
  std::vector<GameObject*> hookGains_;
  bool reportsPaused_ = false;
  int buildDepth_ = 0;
  int callbackDepth_ = 0;
};

}  // namespace Engine
