// HudScaler: scales a screen canvas with the window, so that a layout made for the reference
// phone screen (1080 x 1920) fits any window whole: the canvas shrinks or grows until the
// reference rectangle fits both ways.
#pragma once

#include "engine/Engine.h"
#include "engine/math/Math.h"

class HudScaler : public Engine::Component {
 public:
  static constexpr float kReferenceWidth = 1080.0f;
  static constexpr float kReferenceHeight = 1920.0f;

  void Awake() override;
  void Update() override;

  // The scale factor of a canvas on a screen of this size.
  static float ScaleFor(int width, int height);

 private:
  void Apply();
};
