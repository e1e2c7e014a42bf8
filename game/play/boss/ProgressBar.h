// ProgressBar: the demolition bar, a fill image and a delayed one; each update ends in a burst
// of coins once the delayed fill arrives.
#pragma once

#include "engine/Engine.h"
#include "engine/ui/Image.h"

class CoinSpawner;

class ProgressBar : public Engine::Component {
 public:
  static constexpr float kFillDuration = 0.25f;
  static constexpr float kDelayedFillDelay = 0.4f;

  Engine::Ref<Engine::UI::Image> fillImage;
  Engine::Ref<Engine::UI::Image> fillImageDelayed;
  Engine::Ref<CoinSpawner> coinSpawner;

  // Earlier updates keep running; each one completes on its own.
  void UpdateProgressBar(float progress);
  void Complete();
};
