// MD5 against the RFC 1321 test suite and a non-ASCII text.
#include <gtest/gtest.h>

#include <vector>

#include "kit/core/utility/CryptographyUtility.h"

namespace {

using Tamrel::Utility::CryptographyUtility;

// Compares MD5 digests, written as lowercase hexadecimal text, with known values, and checks that
// the byte and text overloads agree.
TEST(CryptographyUtilityTest, Md5OfKnownVectors) {
  struct Case {
    const char* input;
    const char* digest;
  };
  // The last input is a single character but more than one byte in UTF-8, so its digest depends on
  // how the text is encoded.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"\u00E9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
  };
  for (const auto& c : cases) EXPECT_EQ(CryptographyUtility::MD5(c.input), c.digest) << c.input;
}

TEST(CryptographyUtilityTest, BytesAndTextAgree) {
  const std::vector<std::uint8_t> bytes{'a', 'b', 'c', 0x00, 0xFF};
  // The length 5 is needed because a plain C string would end at the zero byte and hash only
  // "abc".
  EXPECT_EQ(CryptographyUtility::MD5(bytes), CryptographyUtility::MD5(std::string_view("abc\0\xFF", 5)));
}

}  // namespace
