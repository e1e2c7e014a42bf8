// SparkBurst: a short, non-looping particle burst that feedback components move to where
// something happened and play there. The renderer emits and moves the particles with its own
// random numbers, so bursts never touch the game's seeded stream.
#pragma once

#include "engine/Engine.h"
#include "engine/particles/ParticleSystem.h"

namespace SparkBurst {

struct Look {
  int count = 24;         // particles per burst
  float speed = 4.0f;     // world units per second
  float size = 0.15f;     // world units
  float lifetime = 0.5f;  // seconds
  Engine::Color color{1.0f, 0.9f, 0.4f, 1.0f};
};

// A new object holding a burst system with this look; it emits nothing until played.
Engine::ParticleSystem* Create(const char* name, const Look& look);

// Moves the system to `position`, its cone opening along `direction`, and starts a burst of
// the system's burstCount particles (earlier particles fly on).
void Play(Engine::ParticleSystem& system, const Engine::Vector3& position, const Engine::Vector3& direction);

}  // namespace SparkBurst
