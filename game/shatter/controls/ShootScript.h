// Shoots a copy of the projectile template from the shoot point on each primary click.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Template.h"

namespace Orvane::Global {

class ShootScript : public Engine::Component {
 public:
  // Seconds a shot lives when it hits nothing.
  static constexpr float kLifetime = 10.0f;

  Engine::Template Projectile;
  Engine::Ref<Engine::Transform> ShootPoint;
  std::int32_t ProjectileSpeed = 0;

  void Update() override;
};

}  // namespace Orvane::Global
