// GameObject: a named node of a scene with a Transform and a list of components.
// Game objects are owned by the runtime; create them with GameObject::Create (or inside a
// template) and end them with Object::Destroy.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Engine {

class Runtime;
class Scene;
class World;

namespace detail {
// The component as a T, or null. A final T is told by its exact type, which is much cheaper
// than a cast searching the hierarchy (searches over thousands of objects are common).
template <class T>
T* As(Component* c) {
  if constexpr (std::is_final_v<T>)
    return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}

// Which per-frame and contact hooks a component type overrides, so that the frame loop and the
// physics skip the others.
template <class T>
constexpr std::uint32_t HookMaskOf() {
  std::uint32_t mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)>) mask |= kHookTriggerEnter;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(const Collision&)>)
    mask |= kHookCollisionEnter;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) mask |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) mask |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) mask |= kHookFixedUpdate;
  return mask;
}
}  // namespace detail

class GameObject final : public Object {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Creates an active, empty object at the root of the active scene.
  static GameObject* Create(std::string name = "New Game Object");
  // The first active object with this name, or a path "Parent/Child" from a root.
  static GameObject* Find(std::string_view nameOrPath);

  GameObject(Key, std::string name, World& world);
  ~GameObject() override;

  Transform* transform() const { return transform_; }
  Scene* scene() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  int layer() const { return layer_; }
  void SetLayer(int layer);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // Adds a component constructed from `args`. Awake and OnEnable run at once when the object
  // is active (unless the object is being built by a scene or template, which runs them when
  // the build ends).
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every game object already has a Transform");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component), detail::HookMaskOf<T>());
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = detail::As<T>(c.get()); t && c->IsAlive()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = detail::As<T>(c.get()); t && c->IsAlive()) out.push_back(t);
    return out;
  }
  // Calls `visit(Component&)` for each live component in order (the Transform first).
  template <class F>
  void ForEachComponent(F&& visit) const {
    for (const auto& c : components_)
      if (c->IsAlive()) visit(*c);
  }
  // Depth-first over this object and its descendants; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    Visit(includeInactive, [&](const GameObject& go) {
      found = go.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    Visit(includeInactive, [&](const GameObject& go) {
      for (T* t : go.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // This object or the nearest ancestor carrying a T.
  template <class T>
  T* GetComponentInParent() const;

  // Components in the order they were added; the Transform first.
  std::vector<Component*> components() const;
  // The contact hooks (detail::kHookContacts bits) its live components override.
  std::uint32_t contactHooks() const {
    std::uint32_t mask = 0;
    for (const auto& c : components_)
      if (c->IsAlive()) mask |= c->hooks_;
    return mask & detail::kHookContacts;
  }

 private:
  friend class World;
  friend class Transform;
  friend class Component;

  void Attach(std::unique_ptr<Component> component, std::uint32_t hooks);
  template <class F>
  bool Visit(bool includeInactive, F&& visit) const;

  World& world_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  Scene* scene_ = nullptr;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool hooksWatched_ = false;   // gains of contact hooks are reported (World::WatchContactHooks)
  bool hooksReported_ = false;  // in the world's list of such gains since the watcher took it
  std::size_t registryIndex_ = 0;
};

template <class F>
bool GameObject::Visit(bool includeInactive, F&& visit) const {
  if (!includeInactive && !activeInHierarchy_) return true;
  if (!visit(*this)) return false;
  for (Transform* child : transform_->children())
    if (!child->gameObject()->Visit(includeInactive, visit)) return false;
  return true;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (T* found = t->gameObject()->GetComponent<T>()) return found;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

}  // namespace Engine
