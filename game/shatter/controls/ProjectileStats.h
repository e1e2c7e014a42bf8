// Damage a projectile deals to the breakable thing it hits; the projectile goes on any contact.
#pragma once

#include "engine/core/Component.h"

namespace Orvane::Global {

class ProjectileStats : public Engine::Component {
 public:
  float Damage = 0.0f;

  void OnCollisionEnter(const Engine::Collision& collision) override;
};

}  // namespace Orvane::Global
