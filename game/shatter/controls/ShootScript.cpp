// Click to shoot: a projectile with a physics body, flying along the shoot point's forward.
#include "game/shatter/controls/ShootScript.h"

#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"

namespace Orvane::Global {

void ShootScript::Update() {
  if (!Engine::Input::GetMouseButtonDown(0)) return;
  const Engine::Transform* point = ShootPoint.get();
  if (!point || !Projectile) return;
  Engine::GameObject* shot = Engine::Instantiate(Projectile, point->position(), point->rotation());
  if (!shot) return;
  Engine::Rigidbody* body = shot->GetComponent<Engine::Rigidbody>();
  if (!body) body = shot->AddComponent<Engine::Rigidbody>();
  body->SetVelocity(point->forward() * static_cast<float>(ProjectileSpeed));
  Engine::Object::Destroy(shot, kLifetime);
}

}  // namespace Orvane::Global
