// Object identity, lifetime tokens and the static destroy operations.
#include "engine/core/Object.h"

#include <algorithm>
#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/World.h"
#include "engine/scene/SceneManager.h"

namespace Engine {
namespace {

// Gives objects their ids and lifetime tokens, and passes destroy and scene-persistence requests
// to the world. The static operations ignore null or already destroyed objects before they ask for
// the current runtime.
int NextInstanceId() {
  static std::atomic<int> next{1};
  // Relaxed order is enough because ids need only be distinct.
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Object::Object(std::string name)
    : name_(std::move(name)), life_(std::make_shared<LifeToken>()), lifeView_(life_), instanceId_(NextInstanceId()) {}

// Refs share ownership of the token, so they can still read it after the object is gone.
Object::~Object() { life_->alive = false; }

void Object::Destroy(Object* object, float delaySeconds) {
  if (!object || !object->IsAlive()) return;
  Runtime& runtime = Runtime::Current();
  // The world receives an absolute time: at time 10, a delay of 2 gives 12, and a negative delay
  // counts as 0.
  runtime.world().Destroy(object, runtime.time().time + std::max(0.0f, delaySeconds));
}

void Object::DestroyImmediate(Object* object) {
  if (!object || !object->IsAlive()) return;
  Runtime::Current().world().DestroyImmediate(object);
}

void Object::DontDestroyOnLoad(Object* object) {
  if (!object || !object->IsAlive()) return;
  Runtime& runtime = Runtime::Current();
  GameObject* go = dynamic_cast<GameObject*>(object);
  if (!go) {
    if (auto* component = dynamic_cast<Component*>(object)) go = component->gameObject();
  }
  if (!go) return;
  if (go->transform()->parent()) {
    Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.", go);
    return;
  }
  runtime.world().MoveToScene(*go, runtime.scenes().dontDestroyOnLoadScene());
}

}  // namespace Engine
