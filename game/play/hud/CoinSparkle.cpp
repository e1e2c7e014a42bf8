// The counter's sparkle.
#include "game/play/hud/CoinSparkle.h"

#include <algorithm>

#include "engine/tween/TweenShortcuts.h"
#include "game/play/coins/CoinSpawner.h"

void CoinSparkle::Start() {
  if (const CoinSpawner* s = spawner) seen_ = s->coinAmount;
  if (Engine::UI::Image* i = star) i->color.a = 0.0f;
}

void CoinSparkle::LateUpdate() {
  if (const CoinSpawner* s = spawner; s && s->coinAmount != seen_) {
    seen_ = s->coinAmount;
    glow_ = 1.0f;
    if (Engine::Transform* t = icon) {
      if (bounce_.IsActive()) bounce_.Kill(true);
      bounce_ = Engine::Tween::PunchScale(*t, Engine::Vector3(0.2f), 0.2f, 6, 1.0f);
    }
  } else {
    glow_ = std::max(0.0f, glow_ - Engine::Time::deltaTime() / kFadeSeconds);
  }
  if (Engine::UI::Image* i = star) {
    i->color.a = glow_;
    i->transform()->SetLocalEulerAngles({0.0f, 0.0f, 45.0f * (1.0f - glow_)});
  }
}
