// Case conversions and the right-to-left test.
#include <gtest/gtest.h>

#include "kit/core/Exceptions.h"
#include "kit/core/utility/TextUtility.h"

namespace {

using Tamrel::Utility::CultureInfo;
using Tamrel::Utility::TextCaseFormat;
using Tamrel::Utility::TextUtility;

// Checks TextUtility against tables of input and expected text, covering case conversion by format
// and culture and the detection of right-to-left characters. Strings are UTF-8, but character
// positions count UTF-16 units, so an emoji takes two places. The remaining tests pin down which
// exceptions report an unsupported format, a position past the end and malformed text.
TEST(TextUtilityTest, CaseConversions) {
  const CultureInfo english("en-US");
  struct Case {
    const char* input;
    TextCaseFormat format;
    const char* expected;
  };
  // Sentence case lowers the rest of each sentence and trims the ends, so blanks alone become "",
  // whereas Raw keeps every space. Upper case may lengthen the text, as the sharp s becomes two
  // letters.
  const Case cases[] = {
      {"hello WORLD. second line", TextCaseFormat::SentenceCase, "Hello world. Second line"},
      {"a. b.", TextCaseFormat::SentenceCase, "A. B."},
      {"  ", TextCaseFormat::SentenceCase, ""},
      {"", TextCaseFormat::SentenceCase, ""},
      {"  ÉTÉ chaud.  ", TextCaseFormat::SentenceCase, "Été chaud."},
      {"mr", TextCaseFormat::TitleCase, "Mr"},
      {"the QUICK brown-fox", TextCaseFormat::TitleCase, "The Quick Brown-Fox"},
      {"Straße", TextCaseFormat::UpperCase, "STRASSE"},
      {"ÀBC", TextCaseFormat::LowerCase, "àbc"},
      {" Raw  TEXT ", TextCaseFormat::Raw, " Raw  TEXT "},
  };
  for (const auto& c : cases) EXPECT_EQ(TextUtility::ToCase(c.input, c.format, english), c.expected) << c.input;
  EXPECT_EQ(TextUtility::GetNonWrappedVisualStringFromBdiString("ab", true, TextCaseFormat::UpperCase, english), "AB");
}

TEST(TextUtilityTest, CultureAndDelimiterAreHonoured) {
  // Turkish upper-cases i to a dotted capital, so the culture has to reach the conversion.
  EXPECT_EQ(TextUtility::ToCase("istanbul", TextCaseFormat::UpperCase, CultureInfo("tr-TR")), "İSTANBUL");
  EXPECT_EQ(TextUtility::ToCase("istanbul", TextCaseFormat::UpperCase, CultureInfo("en-US")), "ISTANBUL");
  // With "!" as delimiter a capital follows each exclamation mark, and the double space inside the
  // text is kept.
  EXPECT_EQ(TextUtility::ToSentenceCase("one! TWO!  three", "!", CultureInfo("en-US")), "One! Two!  Three");
}

TEST(TextUtilityTest, UnsupportedFormatIsAnArgumentError) {
  try {
    // The cast produces a value outside the supported formats.
    TextUtility::ToCase("x", static_cast<TextCaseFormat>(9));
    FAIL() << "no exception";
  } catch (const Tamrel::ArgumentOutOfRangeException& error) {
    EXPECT_EQ(error.ParamName(), "format");
    EXPECT_STREQ(error.what(), "Unsupported TextCaseFormat");
  }
}

TEST(TextUtilityTest, RightToLeftScripts) {
  struct Case {
    const char* text;
    bool rightToLeft;
  };
  // Only the classes R and AL count as right-to-left. Arabic digits and combining points do not,
  // and a single matching character anywhere in the text is enough.
  const Case cases[] = {
      {"plain latin", false},
      {"", false},
      {"abc \u05D0", true},        // Hebrew alef (R)
      {"\u0627", true},            // Arabic alef (AL)
      {"\u0710", true},            // Syriac (AL)
      {"\u07CA", true},            // N'Ko (R)
      {"\u05BD", false},           // Hebrew point (NSM), before the table
      {"\u0660\u0661", false},     // Arabic-Indic digits (AN)
      {"\u0939\u093F", false},     // Devanagari
      {"\U00010800", true},        // Cypriot, a surrogate pair in UTF-16 (R)
      {"\U00010C00", false},       // Old Turkic (R) but past the table's end
      {"\U0001F600 smile", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextUtility::IsAnyCharacterRightToLeft(c.text), c.rightToLeft) << c.text;
}

TEST(TextUtilityTest, CharacterTestCountsUtf16Positions) {
  const std::string text = "\U0001F600\u05D0";  // units: D83D DE00 05D0
  EXPECT_FALSE(TextUtility::IsCharacterRAndAlCat(text, 0));
  // The emoji fills positions 0 and 1, which puts the alef at 2 and makes 3 the first position
  // past the end.
  EXPECT_TRUE(TextUtility::IsCharacterRAndAlCat(text, 2));
  // Empty text answers false at position 0, although that position is already past its end.
  EXPECT_FALSE(TextUtility::IsCharacterRAndAlCat("", 0));
  EXPECT_THROW(TextUtility::IsCharacterRAndAlCat(text, 3), Tamrel::ArgumentOutOfRangeException);
}

TEST(TextUtilityTest, MalformedTextReportsItsHexDump) {
  // The byte FF can never occur in UTF-8, so decoding fails at index 1, right after the "A".
  const std::string bad = "A\xFF\u05D0";
  try {
    TextUtility::IsAnyCharacterRightToLeft(bad);
    FAIL() << "no exception";
  } catch (const Tamrel::ArgumentException& error) {
    // The message repeats the original bytes unchanged. In the dump the bad byte appears as the
    // replacement character FFFD, and the code units are written without leading zeros, so the
    // alef is 5D0.
    EXPECT_EQ(std::string(error.what()),
              "Exception in Right-To-Left text validation.\nOriginal string:\n" + bad +
                  "\nHex string dump:\n41 FFFD 5D0\nInner exception:\nInvalid UTF-8 sequence at byte 1.");
  }
}

}  // namespace
