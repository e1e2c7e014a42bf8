// Particle bursts for the on-screen feedback.
#include "game/play/hud/SparkBurst.h"

#include <cmath>

namespace SparkBurst {

Engine::ParticleSystem* Create(const char* name, const Look& look) {
  auto* system = Engine::GameObject::Create(name)->AddComponent<Engine::ParticleSystem>();
  system->loop = false;
  system->playOnAwake = false;
  system->emissionRate = 0.0f;  // everything comes out at once
  system->burstCount = look.count;
  system->duration = look.lifetime;
  system->startLifetime = look.lifetime;
  system->startSpeed = look.speed;
  system->startSize = look.size;
  system->startColor = look.color;
  return system;
}

void Play(Engine::ParticleSystem& system, const Engine::Vector3& position, const Engine::Vector3& direction) {
  Engine::Transform& t = *system.transform();
  t.SetPosition(position);
  if (glm::length(direction) > 1e-6f) {
    // Any up not parallel to the direction will do: the cone is round.
    const Engine::Vector3 forward = glm::normalize(direction);
    const Engine::Vector3 up = std::abs(forward.y) < 0.99f ? Engine::Vec3::up : Engine::Vec3::forward;
    t.SetRotation(Engine::LookRotation(forward, up));
  }
  system.Play(false);
}

}  // namespace SparkBurst
