// UTF-8 encoding of code points, with the replacement of values that are no character.
#include "engine/text/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Test, EncodesEveryLengthAndReplacesNonCharacters) {
  const struct {
    char32_t code;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {char32_t{0}, std::string(1, '\0')},
      {U'\u00FC', "\xC3\xBC"},
      {U'\u20AC', "\xE2\x82\xAC"},
      {U'\U0001F681', "\xF0\x9F\x9A\x81"},
      {char32_t{0xD800}, "\xEF\xBF\xBD"},
      {char32_t{0xDFFF}, "\xEF\xBF\xBD"},
      {char32_t{0x110000}, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    Engine::AppendUtf8(out, c.code);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<unsigned>(c.code);
  }
}

}  // namespace
