// FitLabel: keeps a one-line label inside its box: the font shrinks from its largest size
// when the text would run wider than the box.
#pragma once

#include <string_view>

#include "engine/Engine.h"

class FitLabel : public Engine::Component {
 public:
  // Widest glyph advance of the game's font for counter texts (digits, '.', K M B T Q), in
  // font sizes; an estimate on the safe side, so the text never spills.
  static constexpr float kGlyphWidth = 0.7f;

  int maxFontSize = 48;
  int minFontSize = 8;

  void LateUpdate() override;
  void Fit();

  // The font size for a text in a box of this width.
  static int SizeFor(std::string_view text, float boxWidth, int maxSize, int minSize);
  // The width a text takes at a font size, by the estimate above.
  static float WidthOf(std::string_view text, int fontSize);
};
