// Shrinking a label's font to its box.
#include "game/play/hud/FitLabel.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

// Estimates a text's width from its length alone and refits the font each frame after the Update
// calls, so a text changed there is fitted in the same frame.
float FitLabel::WidthOf(std::string_view text, int fontSize) {
  return static_cast<float>(text.size()) * kGlyphWidth * static_cast<float>(fontSize);
}

int FitLabel::SizeFor(std::string_view text, float boxWidth, int maxSize, int minSize) {
  if (text.empty()) return maxSize;
  // Eight characters in a box 220 wide: 220 / (8 * 0.7) = 39.3, so size 39.
  const float fits = std::floor(boxWidth / (static_cast<float>(text.size()) * kGlyphWidth));
  // The inner min keeps the lower bound from passing the upper one, which std::clamp forbids.
  return std::clamp(static_cast<int>(std::min(fits, static_cast<float>(maxSize))), std::min(minSize, maxSize), maxSize);
}

void FitLabel::LateUpdate() { Fit(); }

void FitLabel::Fit() {
  auto* label = GetComponent<Engine::UI::Text>();
  auto* rect = GetComponent<Engine::UI::RectTransform>();
  if (!label || !rect) return;
  label->fontSize = SizeFor(label->text, rect->rect().width, maxFontSize, minFontSize);
}
