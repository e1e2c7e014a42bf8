// Bullet: a projectile held kinematic under the gun; Move sends it off along its forward axis.
#pragma once

#include "engine/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Physics.h"

class Bullet : public Engine::Component {
 public:
  Engine::Ref<Engine::ParticleSystem> hitParticle;
  float destructionRadius = 5.0f;
  Engine::Ref<Engine::Rigidbody> rb;
  Engine::Ref<Engine::Collider> collider;
  float speed = 4.0f;
  Engine::LayerMask cubeMask;

  void Awake() override;
  void Move();
};
