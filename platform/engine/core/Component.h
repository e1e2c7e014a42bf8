// Component: behaviour attached to a game object, called by the frame loop at fixed moments.
//
// Per frame, in order: Start of components that have not started (before their first Update),
// Update, routines, LateUpdate. Awake and OnEnable run when the component is added to an active
// object (or when its object first becomes active); OnDisable and OnDestroy on the way out.
// Hooks run on the main thread; an exception escaping a hook is logged and the frame goes on.
// Do not keep raw pointers to components across frames: use Ref<T>.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/Routine.h"
#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

namespace detail {
struct RoutineState;

enum HookBits : std::uint32_t {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookFixedUpdate = 1u << 2,
  // Contact hooks: the physics skips contact work that no component would hear about.
  kHookTriggerEnter = 1u << 3,
  kHookCollisionEnter = 1u << 4,
  kHookContacts = kHookTriggerEnter | kHookCollisionEnter,
  kHookAll = kHookUpdate | kHookLateUpdate | kHookFixedUpdate | kHookContacts,
};

// Built-in component families that the engine's own systems look for often, told apart
// without a dynamic_cast.
enum class ComponentFamily : std::uint8_t { Other, Collider, Rigidbody };
}  // namespace detail

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const { return transform_; }
  const std::string& name() const override;
  void SetName(std::string name) override;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and awake.
  bool isActiveAndEnabled() const { return active_; }
  detail::ComponentFamily family() const { return family_; }
  // Its destruction, or its object's, has begun: it is never enabled or started again.
  bool isBeingDestroyed() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Runs `routine` on this component (at once, up to its first suspension) and returns it.
  // A routine of a component whose object is inactive is not started (an error is logged).
  Routine StartCoroutine(Routine routine);
  void StopCoroutine(const Routine& routine);
  void StopAllCoroutines();

  // Hooks, called by the runtime. Override the ones you need.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationQuit() {}
  // After this object or one of its ancestors got a new parent (called on the whole subtree).
  virtual void OnTransformParentChanged() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}

 protected:
  Component() = default;
  // For built-in components that take no per-frame hooks.
  explicit Component(std::uint32_t hooks, detail::ComponentFamily family = detail::ComponentFamily::Other)
      : hooks_(hooks), family_(family) {}

 private:
  friend class Runtime;
  friend class World;
  friend class GameObject;
  friend class RoutineScheduler;

  GameObject* gameObject_ = nullptr;
  // Its object's transform, which never changes: kept here so that asking for it does not
  // reach into the object (thousands of components are asked in a blast).
  Transform* transform_ = nullptr;
  std::uint32_t hooks_ = detail::kHookAll;
  detail::ComponentFamily family_ = detail::ComponentFamily::Other;
  bool enabled_ = true;
  bool awake_ = false;
  bool active_ = false;  // OnEnable has run and OnDisable has not
  bool started_ = false;
  bool startQueued_ = false;
  bool destroying_ = false;  // its destruction has begun (OnDisable / OnDestroy may be running)
  std::int32_t hookIndex_[3] = {-1, -1, -1};
  std::vector<std::shared_ptr<detail::RoutineState>> routines_;
};

}  // namespace Engine
