// The bullet's hold and release.
#include "game/play/copter/Bullet.h"

void Bullet::Awake() {
  collider = GetComponent<Engine::Collider>();
  rb = GetComponent<Engine::Rigidbody>();
  // Keeps physics from moving the bullet while it is held.
  if (Engine::Rigidbody* body = rb) body->SetIsKinematic(true);
}

void Bullet::Move() {
  transform()->SetParent(nullptr);
  if (Engine::Rigidbody* body = rb) {
    // Has to come before the push, since a kinematic body ignores forces.
    body->SetIsKinematic(false);
    body->AddForce(transform()->forward() * speed, Engine::ForceMode::Impulse);
  }
}
