// The knob's drift towards the crosshair's offset from the base.
#include "game/play/controls/JoystickHandle.h"

#include <glm/geometric.hpp>

void JoystickHandle::Awake() {
  canvas = GetComponentInParent<Engine::UI::Canvas>();
  cam = Engine::Camera::main();
}

void JoystickHandle::Update() {
  if (isMoving) Move();
}

void JoystickHandle::Move() {
  const Engine::UI::RectTransform* base = background;
  Engine::UI::RectTransform* knob = handle;
  const Engine::UI::RectTransform* aim = crosshair;
  if (!base || !knob || !aim) return;

  const Engine::Vector2 b = base->screenPosition();
  const float scale = canvas ? canvas->scaleFactor : 1.0f;
  const Engine::Vector2 half = base->sizeDelta() * 0.5f;
  // The offset is in screen pixels and the knob's position in canvas units, so both radii are
  // needed. A base 200 wide at scale 2 has half = 100 and r = 200: a crosshair 100 pixels to the
  // right gives input 0.5 and a goal of 50.
  const Engine::Vector2 r = half * scale;
  const Engine::Vector2 offset = aim->screenPosition() - b;
  // A base without size has no range: the knob goes to the centre.
  input = Engine::Vector2(r.x != 0.0f ? offset.x / r.x : 0.0f, r.y != 0.0f ? offset.y / r.y : 0.0f);
  const float magnitude = glm::length(input);
  // Small offsets count as centred, and those beyond the rim are cut to length 1, which keeps
  // their direction.
  if (magnitude <= deadZone)
    input = Engine::Vector2(0.0f);
  else if (magnitude > 1.0f)
    input /= magnitude;

  const Engine::Vector2 goal = half * input * handleRange;
  const Engine::Vector2 now = knob->anchoredPosition();
  // Covers half of the remaining way per call: towards 100 the knob goes 50, 75, 87.5. The pace
  // therefore follows the frame rate.
  knob->SetAnchoredPosition(now + (goal - now) * kFollowShare);
}

void JoystickHandle::Suspend() {
  isMoving = false;
  if (Engine::UI::RectTransform* knob = handle) knob->transform()->SetLocalPosition(Engine::Vec3::zero);
}

void JoystickHandle::Continue() { isMoving = true; }

void JoystickHandle::HandleInput(float magnitude, const Engine::Vector2& normalised, const Engine::Vector2& /*radius*/,
                                 Engine::Camera* /*camera*/) {
  // Between the dead zone and 1 the input stays as it was.
  if (magnitude <= deadZone)
    input = Engine::Vector2(0.0f);
  else if (magnitude > 1.0f)
    input = normalised;
}
