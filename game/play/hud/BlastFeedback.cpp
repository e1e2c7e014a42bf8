// Camera shake and flash on blasts.
#include "game/play/hud/BlastFeedback.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/camera/Camera.h"
#include "game/play/boss/BossCube.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/hud/SparkBurst.h"

void BlastFeedback::Start() {
  if (const BossCubeManager* m = manager) seen_ = m->DemolishedCubeList.size();
  if (Engine::UI::Image* f = flash) f->color.a = 0.0f;
}

void BlastFeedback::Blast(std::size_t cubes) {
  strength_ = std::max(strength_ * (shakeLeft_ / kShakeSeconds), maxShake * std::min(1.0f, static_cast<float>(cubes) / 400.0f));
  shakeLeft_ = kShakeSeconds;
  flashLeft_ = kFlashSeconds;
}

void BlastFeedback::Blast(std::size_t cubes, const Engine::Vector3& centre, float reach) {
  Blast(cubes);
  Sparks(cubes, centre, reach);
}

void BlastFeedback::Sparks(std::size_t cubes, const Engine::Vector3& centre, float reach) {
  Engine::ParticleSystem* system = sparks;
  if (!system) return;
  const auto scaled = static_cast<std::size_t>(minSparks) + cubes / 4;
  system->burstCount = static_cast<int>(std::min<std::size_t>(scaled, static_cast<std::size_t>(std::max(maxSparks, minSparks))));
  // In front of the crater, on the camera's side: the cubes still standing round the centre
  // would hide sparks born inside them.
  Engine::Vector3 at = centre;
  if (const Engine::Camera* cam = Engine::Camera::main()) {
    const Engine::Vector3 towards = cam->transform()->position() - centre;
    const float distance = glm::length(towards);
    if (distance > 1e-3f) at += towards * (std::min(reach, distance * 0.5f) / distance);
  }
  SparkBurst::Play(*system, at, Engine::Vec3::up);
}

void BlastFeedback::LateUpdate() {
  // Take back last frame's offset before anything else reads or moves the camera further.
  Restore();
  if (const BossCubeManager* m = manager) {
    const auto& list = m->DemolishedCubeList;
    if (list.size() >= seen_ + kBlastCubes) {
      // The middle of this frame's catches that still exist, and how far they reach from it.
      std::vector<Engine::Vector3> caught;
      for (std::size_t i = seen_; i < list.size(); ++i)
        if (const BossCube* c = list[i]) caught.push_back(c->transform()->position());
      if (caught.empty()) {
        Blast(list.size() - seen_);
      } else {
        Engine::Vector3 centre(0.0f);
        for (const Engine::Vector3& p : caught) centre += p;
        centre /= static_cast<float>(caught.size());
        float reach = 0.0f;
        for (const Engine::Vector3& p : caught) reach = std::max(reach, glm::length(p - centre));
        Blast(list.size() - seen_, centre, reach);
      }
    }
    seen_ = list.size();
  }
  const float dt = Engine::Time::deltaTime();
  if (shakeLeft_ > 0.0f) {
    shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
    Engine::Camera* cam = Engine::Camera::main();
    if (cam && shakeLeft_ > 0.0f) {
      const float t = static_cast<float>(Engine::Time::timeAsDouble());
      const float fade = shakeLeft_ / kShakeSeconds;
      offset_ = Engine::Vector3(std::sin(t * 97.0f), std::sin(t * 83.0f + 1.3f), 0.0f) * (strength_ * fade);
      shaken_ = cam->transform();
      rest_ = shaken_->position();
      shaken_->SetPosition(rest_ + offset_);
    }
  }
  if (Engine::UI::Image* f = flash) {
    flashLeft_ = std::max(0.0f, flashLeft_ - dt);
    f->color.a = kFlashAlpha * flashLeft_ / kFlashSeconds;
  }
}

void BlastFeedback::OnDestroy() { Restore(); }

void BlastFeedback::Restore() {
  if (Engine::Transform* t = shaken_) {
    // Only undo our own offset: whatever moved the camera meanwhile keeps its move.
    t->SetPosition(t->position() - offset_);
  }
  shaken_ = nullptr;
  offset_ = Engine::Vector3(0.0f);
}
