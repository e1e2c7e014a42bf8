// Digests as lowercase hex text; the configuration store checks its files with them.
//
//   CryptographyUtility::MD5("abc")  -> "900150983cd24fb0d6963f7d28e17f72"
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Tamrel::Utility {

class CryptographyUtility {
 public:
  // MD5 (RFC 1321) of the text's UTF-8 bytes, as 32 lowercase hex digits.
  static std::string MD5(std::string_view input);
  static std::string MD5(std::span<const std::uint8_t> input);
};

}  // namespace Tamrel::Utility
