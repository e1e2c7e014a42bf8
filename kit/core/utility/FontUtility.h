// Picks the font to draw a text with: the given font when it has every character, else the
// default (fallback) font, which is the packaged DejaVu Sans unless set explicitly.
//
//   auto font = FontUtility::ValidateText(labelFont, text);  // labelFont or the fallback
#pragma once

#include <memory>
#include <string_view>

#include "kit/core/utility/Font.h"

namespace Tamrel::Utility {

class FontUtility {
 public:
  // Loaded on first use from the packaged assets ("Fonts/DejaVuSans.ttf" in the data folder);
  // null (with an error logged) when it cannot be loaded.
  static std::shared_ptr<const Font> DefaultFont();
  static void SetDefaultFont(std::shared_ptr<const Font> font);

  // Tab, line feed, carriage return, U+007F, no-break space and U+2019 always count as present;
  // other characters are asked of the font (a null font has none).
  static bool FontHasCharacter(const Font* font, char32_t character);
  // The source font, or the default font (with a warning) at the first UTF-16 unit of the text
  // the source font lacks. Surrogate units are not checked.
  static std::shared_ptr<const Font> ValidateText(const std::shared_ptr<const Font>& sourceFont, std::string_view text);
};

}  // namespace Tamrel::Utility
