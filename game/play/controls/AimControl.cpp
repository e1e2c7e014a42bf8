// Steering the gun's target from the touch callbacks.
#include "game/play/controls/AimControl.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/play/controls/TouchManager.h"

void AimControl::Start() {
  TouchManager* touches = touchManager;
  if (!touches) return;
  const Engine::Ref<AimControl> me(this);
  // The callbacks hold a checked reference, so a touch that arrives after this object is gone does
  // nothing.
  touches->onTouchBegan = [me](TouchInput touch) {
    if (me) me->Began(touch);
  };
  touches->onTouchMoved = [me](TouchInput touch) {
    if (me) me->Moved(touch);
  };
  touches->onTouchEnded = [me](TouchInput) {
    if (me) me->steering_ = false;
  };
}

void AimControl::OnDestroy() {
  if (TouchManager* touches = touchManager) {
    touches->onTouchBegan = nullptr;
    touches->onTouchMoved = nullptr;
    touches->onTouchEnded = nullptr;
  }
}

void AimControl::Began(const TouchInput& touch) {
  // Decided once per touch and kept for the whole drag: one that begins on a button never steers,
  // even after sliding off it, and one that begins beside it keeps steering while it crosses the
  // button.
  steering_ = Engine::UI::EventSystem::RaycastTarget(touch.ScreenPosition) == nullptr;
  if (steering_) Steer(touch.ScreenPosition);
}

void AimControl::Moved(const TouchInput& touch) {
  if (steering_) Steer(touch.ScreenPosition);
}

void AimControl::Steer(const Engine::Vector2& screen) {
  Engine::Transform* aim = target;
  if (!aim || !isActiveAndEnabled()) return;
  if (const auto point = AimPoint(screen)) aim->SetPosition(*point);
}

std::optional<Engine::Vector3> AimControl::AimPoint(const Engine::Vector2& screen) const {
  const Engine::Camera* cam = Engine::Camera::main();
  if (!cam) return std::nullopt;
  const Engine::Ray ray = cam->ScreenPointToRay(Engine::Vector3(screen, 0.0f));
  Engine::Vector3 normal = cam->transform()->position() - centre;
  // Dropping the height keeps the plane upright. A camera straight above or below the centre
  // leaves no direction to face, which the next check catches.
  normal.y = 0.0f;
  if (glm::length(normal) < 1e-4f) return std::nullopt;
  normal = glm::normalize(normal);
  const float along = glm::dot(ray.direction, normal);
  if (std::fabs(along) < 1e-6f) return std::nullopt;
  // With the centre at the origin, a camera at z = -10 looking along +z has normal (0, 0, -1): -10
  // / -1 gives a distance of 10.
  const float distance = glm::dot(centre - ray.origin, normal) / along;
  // Written as a negation so that NaN is turned away too.
  if (!(distance > 0.0f)) return std::nullopt;
  const Engine::Vector3 hit = ray.GetPoint(distance);
  return glm::clamp(hit, centre - halfExtents, centre + halfExtents);
}
