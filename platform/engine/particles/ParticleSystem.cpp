// Particle playback clock.
#include "engine/particles/ParticleSystem.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/runtime/EnabledList.h"
#include "engine/runtime/Time.h"

namespace Engine {

// Runs a playback clock: Play rewinds and starts it, Update advances it until `duration` wraps or
// ends it, and disabling halts it.
template <class F>
void ParticleSystem::ForSystems(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  for (ParticleSystem* system : GetComponentsInChildren<ParticleSystem>(true)) f(*system);
}

void ParticleSystem::Play(bool withChildren) {
  ForSystems(withChildren, [](ParticleSystem& s) {
    s.playing_ = true;
    s.time_ = 0.0f;
    ++s.playCount_;
  });
}

void ParticleSystem::Stop(bool withChildren) {
  ForSystems(withChildren, [](ParticleSystem& s) { s.playing_ = false; });
}

void ParticleSystem::OnEnable() {
  EnabledList<ParticleSystem>::Enabled(*this);
  // Children are left out because each system starts from its own OnEnable; including them would
  // ignore their playOnAwake.
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  playing_ = false;
  EnabledList<ParticleSystem>::Disabled(*this);
}

void ParticleSystem::Update() {
  if (!playing_) return;
  time_ += Time::deltaTime();
  if (time_ < duration) return;
  // The overshoot is kept: with duration 2, time 2.1 goes on from 0.1. A zero duration cannot
  // wrap, so it stops.
  if (loop && duration > 0.0f)
    time_ = std::fmod(time_, duration);
  else
    playing_ = false;
}

}  // namespace Engine
