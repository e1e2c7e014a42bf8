// CoinSparkle: each coin that lands on the counter makes it sparkle: a star over the counter's
// icon flashes and fades, and the icon gives a small bounce.
#pragma once

#include <cstdint>

#include "engine/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

class CoinSpawner;

class CoinSparkle : public Engine::Component {
 public:
  static constexpr float kFadeSeconds = 0.3f;

  Engine::Ref<CoinSpawner> spawner;
  Engine::Ref<Engine::UI::Image> star;     // transparent between coins
  Engine::Ref<Engine::Transform> icon;     // bounces at each coin

  void Start() override;
  void LateUpdate() override;

  float glow() const { return glow_; }

 private:
  std::int32_t seen_ = 0;
  float glow_ = 0.0f;
  Engine::Tween::Tweener bounce_;
};
