// Contact handling of projectiles.
#include "game/shatter/controls/ProjectileStats.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "game/shatter/global/DamageInterface.h"

namespace Orvane::Global {

// Deals Damage to the first component of the hit object that implements DamageInterface, then
// destroys the projectile whether or not such a component was found.
void ProjectileStats::OnCollisionEnter(const Engine::Collision& collision) {
  if (Engine::GameObject* other = collision.gameObject)
    for (Engine::Component* component : other->components())
      if (auto* target = dynamic_cast<DamageInterface*>(component)) {
        target->ReceiveDamage(Damage);
        break;
      }
  Engine::Object::Destroy(gameObject());
}

}  // namespace Orvane::Global
