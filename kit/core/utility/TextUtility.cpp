// Case conversions and the right-to-left test, on ICU.
#include "kit/core/utility/TextUtility.h"

#include <fmt/format.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <vector>

#include "kit/core/Exceptions.h"

namespace Tamrel::Utility {
namespace {

// Changes the case of UTF-8 text by converting it to ICU's UTF-16 strings, applying a culture's
// locale and converting back, and tests text for right-to-left characters. ToCase picks the
// conversion by format, and the shorter overloads fill in the current culture or "." before
// passing the call on. Sentence case trims the text, splits it at the delimiter, recases each
// piece and joins them again. Both right-to-left tests end in IsRAndAl, but one decodes the UTF-8
// bytes itself and the other indexes UTF-16 units.
icu::Locale LocaleOf(const CultureInfo& culture) { return icu::Locale::createCanonical(culture.Name().c_str()); }

// ICU replaces malformed UTF-8 with U+FFFD instead of failing, so bad input cannot be detected
// from the result.
icu::UnicodeString Unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string Utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool IsWhiteSpace(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

// Moves by whole code points, so a surrogate pair is not split at either end.
icu::UnicodeString Trim(const icu::UnicodeString& text) {
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && IsWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
  // For text of white space only, start has already reached end, so this loop is skipped and the
  // result is empty.
  while (end > start) {
    const int32_t before = text.moveIndex32(end, -1);
    if (!IsWhiteSpace(text.char32At(before))) break;
    end = before;
  }
  return icu::UnicodeString(text, start, end - start);  // a copy: `text` may be a temporary
}

// Leading white space kept, first other character upper-cased, the rest lower-cased.
icu::UnicodeString SentenceCasePiece(const icu::UnicodeString& piece, const icu::Locale& locale) {
  int32_t start = 0;
  while (start < piece.length() && IsWhiteSpace(piece.char32At(start))) start = piece.moveIndex32(start, 1);
  // A blank piece loses its white space: "a. . b" splits into "a", " " and " b" and comes out as
  // "A.. B".
  if (start == piece.length()) return {};
  // One code point, which may take two UTF-16 units.
  const int32_t afterFirst = piece.moveIndex32(start, 1);
  // These substrings share the buffer of piece; ICU makes a copy before changing one, so piece
  // itself stays as it was.
  icu::UnicodeString first = piece.tempSubStringBetween(start, afterFirst);
  icu::UnicodeString rest = piece.tempSubString(afterFirst);
  icu::UnicodeString result = piece.tempSubString(0, start);
  // Upper-casing can lengthen the text, as "ß" becomes "SS", so the parts are appended and not
  // written over the old ones.
  result.append(first.toUpper(locale)).append(rest.toLower(locale));
  return result;
}

bool IsRAndAl(UChar32 c) {
  // Code points outside this range count as not right-to-left, whatever direction ICU reports for
  // them.
  if (c < 0x05BE || c > 0x10B7F) return false;
  const UCharDirection direction = u_charDirection(c);
  return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

// Gives UTF-16 units without padding: U+05D0 followed by "b" prints as "5D0 62".
std::string HexDump(std::string_view text) {
  const icu::UnicodeString units = Unicode(text);
  std::string dump;
  for (int32_t i = 0; i < units.length(); ++i) {
    if (i > 0) dump += ' ';
    dump += fmt::format("{:X}", static_cast<unsigned>(units.charAt(i)));
  }
  return dump;
}

bool AnyRightToLeft(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  // The loop has no increment because U8_NEXT moves i past the sequence it decodes.
  for (int32_t i = 0; i < length;) {
    // Keeps the start of the sequence for the error text, since i has moved on by then.
    const int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT reports an ill-formed sequence as a negative code point.
    if (c < 0) throw std::invalid_argument(fmt::format("Invalid UTF-8 sequence at byte {}.", at));
    if (IsRAndAl(c)) return true;
  }
  return false;
}

}  // namespace

// ICU spells the name with an underscore, as in "en_US"; LocaleOf accepts that form as well as
// "en-US".
CultureInfo CultureInfo::CurrentCulture() { return CultureInfo(icu::Locale::getDefault().getName()); }

std::string TextUtility::ToCase(std::string_view item, TextCaseFormat format) {
  return ToCase(item, format, CultureInfo::CurrentCulture());
}

std::string TextUtility::ToCase(std::string_view item, TextCaseFormat format, const CultureInfo& culture) {
  switch (format) {
    case TextCaseFormat::Raw: return std::string(item);
    case TextCaseFormat::UpperCase: return Utf8(Unicode(item).toUpper(LocaleOf(culture)));
    case TextCaseFormat::LowerCase: return Utf8(Unicode(item).toLower(LocaleOf(culture)));
    case TextCaseFormat::SentenceCase: return ToSentenceCase(item, ".", culture);
    case TextCaseFormat::TitleCase: return ToTitleCase(item, culture);
  }
  // Reached only by a value cast from outside the enum. With no default case, compilers can warn
  // about a new enumerator that is not handled.
  throw ArgumentOutOfRangeException("format", "Unsupported TextCaseFormat");
}

std::string TextUtility::ToSentenceCase(std::string_view item) { return ToSentenceCase(item, ".", CultureInfo::CurrentCulture()); }
std::string TextUtility::ToSentenceCase(std::string_view item, std::string_view delimiter) {
  return ToSentenceCase(item, delimiter, CultureInfo::CurrentCulture());
}
std::string TextUtility::ToSentenceCase(std::string_view item, const CultureInfo& culture) {
  return ToSentenceCase(item, ".", culture);
}

std::string TextUtility::ToSentenceCase(std::string_view item, std::string_view delimiter, const CultureInfo& culture) {
  if (item.empty()) return std::string(item);
  const icu::UnicodeString trimmed = Trim(Unicode(item));
  // Text of white space only gives an empty string.
  if (trimmed.isEmpty()) return {};
  const icu::Locale locale = LocaleOf(culture);
  const icu::UnicodeString delim = Unicode(delimiter);

  std::vector<icu::UnicodeString> pieces;
  // An empty delimiter cannot split anything, so the whole text is one sentence.
  if (delim.isEmpty()) {
    pieces.push_back(trimmed);
  } else {
    int32_t from = 0;
    for (int32_t at = trimmed.indexOf(delim); at >= 0; at = trimmed.indexOf(delim, from)) {
      // The pieces may share the buffer of trimmed, which therefore has to outlive them.
      pieces.push_back(trimmed.tempSubStringBetween(from, at));
      from = at + delim.length();
    }
    // Whatever follows the last delimiter: for "a.b." the loop yields "a" and "b", and this adds
    // an empty piece.
    pieces.push_back(trimmed.tempSubString(from));
  }
  const bool endsWithDelimiter = !delim.isEmpty() && trimmed.endsWith(delim);
  if (endsWithDelimiter) pieces.pop_back();  // the empty piece after the final delimiter

  icu::UnicodeString result;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) result.append(delim);
    result.append(SentenceCasePiece(pieces[i], locale));
  }
  // Puts back the closing delimiter: "one. two." is joined as "One. Two" and ends as "One. Two.".
  if (endsWithDelimiter) result.append(delim);
  return Utf8(result);
}

std::string TextUtility::ToTitleCase(std::string_view item) { return ToTitleCase(item, CultureInfo::CurrentCulture()); }

std::string TextUtility::ToTitleCase(std::string_view item, const CultureInfo& culture) {
  icu::UnicodeString text = Unicode(item);
  // The given culture matters only in this step: Turkish rules turn "I" into dotless "ı", where
  // others give "i".
  text.toLower(LocaleOf(culture));
  // Word boundaries and title-casing follow the current culture, as the original did.
  text.toTitle(nullptr, icu::Locale::getDefault());
  return Utf8(text);
}

// Only the case changes; the characters keep their order and are not rearranged for display.
std::string TextUtility::GetNonWrappedVisualStringFromBdiString(std::string_view text, bool, TextCaseFormat caseFormat) {
  return ToCase(text, caseFormat);
}

std::string TextUtility::GetNonWrappedVisualStringFromBdiString(std::string_view text, bool, TextCaseFormat caseFormat,
                                                                const CultureInfo& cultureInfo) {
  return ToCase(text, caseFormat, cultureInfo);
}

bool TextUtility::IsAnyCharacterRightToLeft(std::string_view text) {
  if (text.empty()) return false;
  try {
    return AnyRightToLeft(text);
  } catch (const std::exception& inner) {
    // HexDump converts through Unicode(), so malformed bytes appear in the dump as FFFD.
    throw ArgumentException("Exception in Right-To-Left text validation.\nOriginal string:\n" + std::string(text) +
                            "\nHex string dump:\n" + HexDump(text) + "\nInner exception:\n" + inner.what());
  }
}

bool TextUtility::IsCharacterRAndAlCat(std::string_view text, std::size_t positionInText) {
  // Tested before the position, so empty text gives false for any position and does not throw.
  if (text.empty()) return false;
  const icu::UnicodeString units = Unicode(text);
  if (positionInText >= static_cast<std::size_t>(units.length()))
    throw ArgumentOutOfRangeException("positionInText", "Index was out of range.");
  // A position on either half of a surrogate pair yields the whole code point.
  return IsRAndAl(units.char32At(static_cast<int32_t>(positionInText)));
}

}  // namespace Tamrel::Utility
