// Version-4 GUID texts from a seeded 64-bit generator.
#include "game/shatter/core/Guid.h"

#include <array>

namespace Orvane::Shatter {
namespace {

// Draws two 64-bit numbers per identity, stamps the version and variant bits into them and writes
// the 16 bytes as hex. The generator starts from eight entropy words or from a given seed, and
// NewGuidText keeps one entropy-seeded source per thread.
std::mt19937_64 FromEntropy() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
  return std::mt19937_64(seed);
}

}  // namespace

GuidSource::GuidSource() : engine_(FromEntropy()) {}

GuidSource::GuidSource(std::uint64_t seed) : engine_(seed) {}

std::string GuidSource::Next() {
  std::array<std::uint8_t, 16> bytes{};
  const std::uint64_t high = engine_(), low = engine_();
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
    bytes[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
  }
  // Byte 6 keeps its low half and gets 4 as its high one, so 0xAB becomes 0x4B; byte 8 gets the
  // top bits 10, so 0xFF becomes 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

std::string NewGuidText() {
  thread_local GuidSource source;
  return source.Next();
}

}  // namespace Orvane::Shatter
