// Canvas scaling with the window size.
#include "game/play/hud/HudScaler.h"

#include <algorithm>

#include "engine/ui/Canvas.h"

// Compares the window with the reference screen on waking and at each Update, and writes the
// canvas's scale factor only when it has changed.
float HudScaler::ScaleFor(int width, int height) {
  if (width <= 0 || height <= 0) return 1.0f;
  // A 1080 by 960 window gives ratios 1 and 0.5; taking 0.5 keeps the full height visible.
  return std::min(static_cast<float>(width) / kReferenceWidth, static_cast<float>(height) / kReferenceHeight);
}

void HudScaler::Awake() { Apply(); }

void HudScaler::Update() { Apply(); }

void HudScaler::Apply() {
  auto* canvas = GetComponent<Engine::UI::Canvas>();
  if (!canvas) return;
  const float scale = ScaleFor(Engine::Screen::width(), Engine::Screen::height());
  if (canvas->scaleFactor != scale) canvas->scaleFactor = scale;
}
