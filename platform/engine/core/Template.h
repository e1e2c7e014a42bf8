// Templates: factories that build an object tree (the stand-in for prefabs), and Instantiate.
//
//   Engine::TemplateOf<Missile> missileTemplate([] {
//     auto* go = Engine::GameObject::Create("Missile");
//     go->AddComponent<Missile>();
//     return go;
//   });
//   Missile* m = Engine::Instantiate(missileTemplate, spawn->position(), spawn->rotation(), spawn);
//
// The factory runs inside a build batch: Awake and OnEnable of the new components run once the
// tree is built and placed, as for an object loaded from a file.
#pragma once

#include <functional>
#include <string>

#include "engine/core/GameObject.h"

namespace Engine {

class Template {
 public:
  Template() = default;
  explicit Template(std::function<GameObject*()> build, std::string name = {})
      : build_(std::move(build)), name_(std::move(name)) {}

  explicit operator bool() const { return static_cast<bool>(build_); }
  const std::string& name() const { return name_; }
  // Builds a new tree and returns its root; callers normally use Instantiate.
  GameObject* Build() const { return build_ ? build_() : nullptr; }

 private:
  std::function<GameObject*()> build_;
  std::string name_;
};

// A template whose root carries a T.
template <class T>
class TemplateOf : public Template {
 public:
  using Template::Template;
};

// At `position`/`rotation` in world space, under `parent` when given.
GameObject* Instantiate(const Template& source, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Under `parent` keeping the template's local pose (or its world pose with `worldPositionStays`).
GameObject* Instantiate(const Template& source, Transform* parent = nullptr, bool worldPositionStays = false);

template <class T>
T* Instantiate(const TemplateOf<T>& source, const Vector3& position, const Quaternion& rotation,
               Transform* parent = nullptr) {
  GameObject* root = Instantiate(static_cast<const Template&>(source), position, rotation, parent);
  return root ? root->GetComponent<T>() : nullptr;
}
template <class T>
T* Instantiate(const TemplateOf<T>& source, Transform* parent = nullptr, bool worldPositionStays = false) {
  GameObject* root = Instantiate(static_cast<const Template&>(source), parent, worldPositionStays);
  return root ? root->GetComponent<T>() : nullptr;
}

}  // namespace Engine
