// MD5 through OpenSSL's EVP interface.
#include "kit/core/utility/CryptographyUtility.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace Tamrel::Utility {

// Hashes bytes with OpenSSL and spells the digest as hex; the text overload only views its
// characters as bytes and calls the span overload.
std::string CryptographyUtility::MD5(std::string_view input) {
  return MD5(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
}

std::string CryptographyUtility::MD5(std::span<const std::uint8_t> input) {
  // Sized for the largest digest OpenSSL has; length then tells how many bytes were really
  // written.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 digest failed");
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of the byte goes first, so 0x9A becomes "9a".
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace Tamrel::Utility
