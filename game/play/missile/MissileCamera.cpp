// The chase camera's follow step.
#include "game/play/missile/MissileCamera.h"

#include <algorithm>

#include "game/play/missile/Missile.h"

// Clamping speed to 0..1 prevents overshoot: at 0.1 a gap of 10 shrinks to 9 in one update, and
// LookAt comes last to aim from the new position.
void MissileCamera::Update() {
  if (free) return;
  const Missile* chased = missile;
  if (!chased) return;
  const Engine::Transform* point = chased->cameraParent;
  if (!point) return;
  Engine::Transform& self = *transform();
  const Engine::Vector3 position = self.position();
  self.SetPosition(position + (point->position() - position) * std::clamp(speed, 0.0f, 1.0f));
  self.LookAt(chased->transform()->position());
}
