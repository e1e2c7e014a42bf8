// The engine's random numbers: one seedable generator for the whole run, as game scripts expect.
#pragma once

#include <cstdint>

namespace Engine {

class Random {
 public:
  // Restarts the sequence: the same seed gives the same numbers.
  static void InitState(std::uint32_t seed);
  // Integers in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Floats in [minInclusive, maxInclusive], both ends included.
  static float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1].
  static float value();
  // 64 random bits.
  static std::uint64_t Bits();
};

}  // namespace Engine
