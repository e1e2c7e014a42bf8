// Component state changes and routines started on components.
#include "engine/core/Component.h"

#include "engine/async/RoutineScheduler.h"
#include "engine/core/GameObject.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/World.h"

namespace Engine {

// Forwards component state changes and coroutine calls to the world and the scheduler of the
// current runtime, while name and destruction state also take the owning object into account.
Component::~Component() = default;

const std::string& Component::name() const {
  return gameObject_ ? gameObject_->name() : Object::name();
}

void Component::SetName(std::string name) {
  if (gameObject_) gameObject_->SetName(std::move(name));
}

bool Component::isBeingDestroyed() const { return destroying_ || (gameObject_ && gameObject_->destroying_); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Before attachment only the flag is stored; afterwards the world makes the change.
  if (!gameObject_) {
    enabled_ = enabled;
    return;
  }
  Runtime::Current().world().SetEnabled(*this, enabled);
}

Routine Component::StartCoroutine(Routine routine) {
  // Passing this ties the routine to its component, which lets StopAllCoroutines find it.
  return Runtime::Current().routines().Start(std::move(routine), this);
}

void Component::StopCoroutine(const Routine& routine) { Runtime::Current().routines().Stop(routine); }

void Component::StopAllCoroutines() { Runtime::Current().routines().StopAllOf(*this); }

}  // namespace Engine
