// Camera shake and flash on blasts.
#include "game/play/hud/BlastFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "game/play/boss/BossCubeManager.h"

void BlastFeedback::Start() {
  if (const BossCubeManager* m = manager) seen_ = m->DemolishedCubeList.size();
  if (Engine::UI::Image* f = flash) f->color.a = 0.0f;
}

void BlastFeedback::Blast(std::size_t cubes) {
  strength_ = std::max(strength_ * (shakeLeft_ / kShakeSeconds), maxShake * std::min(1.0f, static_cast<float>(cubes) / 400.0f));
  shakeLeft_ = kShakeSeconds;
  flashLeft_ = kFlashSeconds;
}

void BlastFeedback::LateUpdate() {
  if (const BossCubeManager* m = manager) {
    const std::size_t now = m->DemolishedCubeList.size();
    if (now >= seen_ + kBlastCubes) Blast(now - seen_);
    seen_ = now;
  }
  // Take back last frame's offset before anything else reads or moves the camera further.
  Restore();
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
