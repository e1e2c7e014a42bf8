// Text case conversions (upper, lower, sentence, title; culture-aware) and the right-to-left
// script test used to decide how a text is laid out. Texts are UTF-8.
//
//   TextUtility::ToCase("hello WORLD. second line", TextCaseFormat::SentenceCase)
//       -> "Hello world. Second line"
//   TextUtility::ToTitleCase("mr smith")  -> "Mr Smith"
//   TextUtility::IsAnyCharacterRightToLeft("abc \u05D0")  -> true
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kit/core/utility/CultureInfo.h"

namespace Tamrel::Utility {

enum class TextCaseFormat { Raw = 0, UpperCase = 1, LowerCase = 2, SentenceCase = 3, TitleCase = 4 };

class TextUtility {
 public:
  // Throws ArgumentOutOfRangeException("format") for a value outside TextCaseFormat.
  static std::string ToCase(std::string_view item, TextCaseFormat format);
  static std::string ToCase(std::string_view item, TextCaseFormat format, const CultureInfo& culture);

  // Each delimited sentence gets an upper-case first letter and lower-case rest; the outer
  // white space is trimmed, the white space after each delimiter kept.
  static std::string ToSentenceCase(std::string_view item);
  static std::string ToSentenceCase(std::string_view item, std::string_view delimiter);
  static std::string ToSentenceCase(std::string_view item, const CultureInfo& culture);
  static std::string ToSentenceCase(std::string_view item, std::string_view delimiter, const CultureInfo& culture);

  // Lower-cased with `culture`, then each word capitalised by the current culture's rules.
  static std::string ToTitleCase(std::string_view item);
  static std::string ToTitleCase(std::string_view item, const CultureInfo& culture);

  // The text in the case asked for; `rightToLeft` has no effect.
  static std::string GetNonWrappedVisualStringFromBdiString(std::string_view text, bool rightToLeft, TextCaseFormat caseFormat);
  static std::string GetNonWrappedVisualStringFromBdiString(std::string_view text, bool rightToLeft, TextCaseFormat caseFormat,
                                                            const CultureInfo& cultureInfo);

  // True when a code point of the text has bidirectional class R or AL (U+05BE..U+10B7F).
  // Malformed UTF-8 raises ArgumentException with the text and its UTF-16 units in hex.
  static bool IsAnyCharacterRightToLeft(std::string_view text);
  // The code point at a UTF-16 position of the text (as the original's strings count);
  // a position outside the text raises ArgumentOutOfRangeException.
  static bool IsCharacterRAndAlCat(std::string_view text, std::size_t positionInText);
};

}  // namespace Tamrel::Utility
