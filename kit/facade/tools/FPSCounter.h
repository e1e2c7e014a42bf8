// A frame-rate counter: an exponentially smoothed frame rate, shown in the lower right corner
// of the screen and refreshed every 0.4 s of game time. It draws only in a window; headless
// runs still count. The facade's "fpsCounter" object carries it.
#pragma once

#include "engine/core/Component.h"

namespace Vantorq::HyperCasual {

class FPSCounter : public ::Engine::Component {
 public:
  // The shown rate, refreshed from the smoothed one.
  int fps = 0;
  float _expSmoothingFactor = 0.9f;
  float _refreshFrequency = 0.4f;
  float _timeSinceUpdate = 0.0f;
  float _averageFps = 1.0f;

  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int screen_ = 0;
};

}  // namespace Vantorq::HyperCasual
