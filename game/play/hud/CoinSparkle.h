// CoinSparkle: each coin that lands on the counter makes it sparkle: a star over the counter's
// icon flashes and fades, the icon gives a small bounce, and sparks burst from the icon (in the
// world just in front of the main camera, where the icon is seen).
#pragma once

#include <cstdint>

#include "engine/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

class CoinSpawner;

class CoinSparkle : public Engine::Component {
 public:
  static constexpr float kFadeSeconds = 0.3f;

  Engine::Ref<CoinSpawner> spawner;
  Engine::Ref<Engine::UI::Image> star;     // transparent between coins
  Engine::Ref<Engine::Transform> icon;     // bounces at each coin
  Engine::Ref<Engine::ParticleSystem> sparks;  // optional: bursts at the icon at each coin
  float sparkDistance = 2.0f;              // world units in front of the camera

  void Start() override;
  void LateUpdate() override;

  float glow() const { return glow_; }

 private:
  void BurstAtIcon();
  std::int32_t seen_ = 0;
  float glow_ = 0.0f;
  Engine::Tween::Tweener bounce_;
};
