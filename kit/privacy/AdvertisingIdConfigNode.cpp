// Random identifiers for the editor's advertising identifier.
#include "kit/privacy/AdvertisingIdConfigNode.h"

#include <array>
#include <cstdint>
#include <random>

#include <fmt/format.h>

namespace Tamrel::AdvertisingId {

// Fills 16 bytes from a freshly seeded generator and prints them as a version 4 GUID.
std::string NewGuidText() {
  std::random_device seed;
  // Two 32-bit draws make up the 64-bit seed.
  std::mt19937_64 random(static_cast<std::uint64_t>(seed()) << 32 | seed());
  std::array<std::uint8_t, 16> bytes{};
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  // Only the high four bits change: 0xA7 becomes 0x47.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before these bytes give groups of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += fmt::format("{:02x}", bytes[i]);
  }
  return text;
}

}  // namespace Tamrel::AdvertisingId
