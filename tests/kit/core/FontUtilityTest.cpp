// Font character tests from the packaged font file, and the fallback choice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/utility/FontUtility.h"

namespace {

using Tamrel::Utility::Font;
using Tamrel::Utility::FontUtility;

// Checks which characters a font covers and which font is chosen for a text. The default font is
// state shared by the whole process, so SetUp and TearDown both reset it and no test sees the font
// of another. ValidateText returns the given font if it covers the text, and otherwise logs a
// warning and returns the default font.
class FontUtilityFixture : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    Tamrel::Engine::Application::CacheRuntimeValues();  // as the start-up hook does
    FontUtility::SetDefaultFont(nullptr);
  }
  void TearDown() override { FontUtility::SetDefaultFont(nullptr); }
  ::Engine::ScopedLogCapture engineLog;
};

TEST_F(FontUtilityFixture, DefaultFontIsThePackagedDejaVuSans) {
  const auto font = FontUtility::DefaultFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Name(), "DejaVu Sans");
  EXPECT_TRUE(FontUtility::FontHasCharacter(font.get(), U'A'));
  EXPECT_TRUE(FontUtility::FontHasCharacter(font.get(), U'\u00E9'));
  EXPECT_FALSE(FontUtility::FontHasCharacter(font.get(), U'\u4E00')) << "no CJK in DejaVu Sans";
  // The same pointer comes back, so the second call did not load the file again.
  EXPECT_EQ(FontUtility::DefaultFont(), font) << "loaded once";
}

TEST_F(FontUtilityFixture, LayoutCharactersAlwaysCount) {
  // These characters count even without a font, while an ordinary letter needs one.
  for (char32_t c : {U'\t', U'\n', U'\r', U'\u007F', U'\u00A0', U'\u2019'})
    EXPECT_TRUE(FontUtility::FontHasCharacter(nullptr, c)) << static_cast<unsigned>(c);
  EXPECT_FALSE(FontUtility::FontHasCharacter(nullptr, U'a'));
}

TEST_F(FontUtilityFixture, MissingCharacterFallsBackToTheDefaultFontWithOneWarning) {
  const auto ascii = Font::FromCharacters("ascii", {U'c', U'a', U'f', U' ', U'i', U't', U's'});
  // The font has no U+2019, yet it is kept because that character counts for any font.
  EXPECT_EQ(FontUtility::ValidateText(ascii, "it\u2019s caf"), ascii);
  EXPECT_EQ(FontUtility::ValidateText(ascii, "\U0001F600"), ascii) << "surrogate units are not checked";
  EXPECT_TRUE(engineLog->Messages(::Engine::LogType::Warning).empty());

  // The missing character appears twice, but only one warning is expected; its number 233 is the
  // decimal form of E9.
  const auto chosen = FontUtility::ValidateText(ascii, "caf\u00E9 \u00E9");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->Name(), "DejaVu Sans");
  EXPECT_THAT(engineLog->Messages(::Engine::LogType::Warning),
              ::testing::ElementsAre("Unsupported character \u00E9 (233) in text \"caf\u00E9 \u00E9\""));
}

TEST(FontTest, MissingOrInvalidFileGivesNoFont) {
  EXPECT_EQ(Font::FromFile("/nonexistent/font.ttf"), nullptr);
  // This source file stands for a file that holds no font data; the result is null, as for a
  // missing path.
  EXPECT_EQ(Font::FromFile(__FILE__), nullptr);
}

}  // namespace
