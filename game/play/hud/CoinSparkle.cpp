// The counter's sparkle.
#include "game/play/hud/CoinSparkle.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/RectTransform.h"
#include "game/play/coins/CoinSpawner.h"
#include "game/play/hud/SparkBurst.h"

// Polls the spawner's coin amount and treats a change since the last frame as a landing, so
// several coins in one frame make one sparkle. The amount found at Start counts as already seen;
// after that glow_ jumps to 1 and drains, driving both the star's alpha and its turn.
void CoinSparkle::Start() {
  if (const CoinSpawner* s = spawner) seen_ = s->coinAmount;
  if (Engine::UI::Image* i = star) i->color.a = 0.0f;
}

void CoinSparkle::LateUpdate() {
  if (const CoinSpawner* s = spawner; s && s->coinAmount != seen_) {
    seen_ = s->coinAmount;
    glow_ = 1.0f;
    if (Engine::Transform* t = icon) {
      // The running bounce is ended first, so two never work on the icon's scale at once.
      if (bounce_.IsActive()) bounce_.Kill(true);
      bounce_ = Engine::Tween::PunchScale(*t, Engine::Vector3(0.2f), 0.2f, 6, 1.0f);
    }
    BurstAtIcon();
  } else {
    glow_ = std::max(0.0f, glow_ - Engine::Time::deltaTime() / kFadeSeconds);
  }
  if (Engine::UI::Image* i = star) {
    i->color.a = glow_;
    // The star turns as it fades: 22.5 degrees at half glow, 45 when gone.
    i->transform()->SetLocalEulerAngles({0.0f, 0.0f, 45.0f * (1.0f - glow_)});
  }
}

void CoinSparkle::BurstAtIcon() {
  Engine::ParticleSystem* system = sparks;
  const Engine::Camera* cam = Engine::Camera::main();
  const Engine::Transform* t = icon;
  const Engine::UI::RectTransform* rect = t ? t->gameObject()->GetComponent<Engine::UI::RectTransform>() : nullptr;
  if (!system || !cam || !rect) return;
  const Engine::Vector2 screen = rect->screenPosition();
  // The third component is the distance from the camera, which places the sparks behind the icon's
  // spot on the screen.
  const Engine::Vector3 at = cam->ScreenToWorldPoint({screen.x, screen.y, sparkDistance});
  // A narrow fan up the screen from the icon.
  SparkBurst::Play(*system, at, cam->transform()->up());
}
