// Game object creation, activation and component attachment.
#include "engine/core/GameObject.h"

#include "engine/runtime/Runtime.h"
#include "engine/runtime/World.h"
#include "engine/scene/SceneManager.h"

namespace Engine {

// Creates game objects in the active scene and attaches components to them. The object owns its
// components, while activation, layer changes and new attachments are reported to the world.
GameObject* GameObject::Create(std::string name) {
  Runtime& runtime = Runtime::Current();
  return runtime.world().Create(std::move(name), runtime.scenes().activeScene());
}

GameObject* GameObject::Find(std::string_view nameOrPath) { return Runtime::Current().world().Find(nameOrPath); }

GameObject::GameObject(Key, std::string name, World& world) : Object(std::move(name)), world_(world) {
  auto transform = std::make_unique<Transform>();
  transform->gameObject_ = this;
  transform->transform_ = transform.get();
  // The transform bypasses Attach, so its back pointers and awake flag are set by hand.
  transform->awake_ = true;
  transform_ = transform.get();
  components_.push_back(std::move(transform));
}

GameObject::~GameObject() {
  // Marks every component dead before any is freed, so a Ref to a sibling already reads null
  // during teardown.
  for (auto& c : components_) c->MarkDestroyed();
}

Scene* GameObject::scene() const { return scene_; }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  world_.SetActive(*this, active);
}

void GameObject::SetLayer(int layer) {
  if (layer_ == layer) return;
  layer_ = layer;
  world_.NoteLayerChange();
}

void GameObject::Attach(std::unique_ptr<Component> component, std::uint32_t hooks) {
  Component& c = *component;
  // Back pointers and hook mask must be set before Attached, since Awake and OnEnable may run
  // there and use them.
  c.gameObject_ = this;
  c.transform_ = transform_;
  c.hooks_ = hooks;
  components_.push_back(std::move(component));
  world_.Attached(c);
}

std::vector<Component*> GameObject::components() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  for (const auto& c : components_)
    if (c->IsAlive()) out.push_back(c.get());
  return out;
}

}  // namespace Engine
