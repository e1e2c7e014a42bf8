// A Mersenne Twister behind the static random facade; main-thread use, guarded for the rest.
#include "engine/math/Random.h"

#include <mutex>
#include <random>

namespace Engine {
namespace {

struct Generator {
  std::mutex mutex;
  std::mt19937_64 engine{std::random_device{}()};
};

Generator& Shared() {
  static Generator generator;
  return generator;
}

}  // namespace

void Random::InitState(std::uint32_t seed) {
  auto& g = Shared();
  std::lock_guard lock(g.mutex);
  g.engine.seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  auto& g = Shared();
  std::lock_guard lock(g.mutex);
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(g.engine);
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
  return minInclusive + (maxInclusive - minInclusive) * value();
}

float Random::value() {
  auto& g = Shared();
  std::lock_guard lock(g.mutex);
  // 24 random bits over 2^24 - 1 reach both 0 and 1 exactly.
  return static_cast<float>(g.engine() >> 40) / static_cast<float>((1u << 24) - 1u);
}

std::uint64_t Random::Bits() {
  auto& g = Shared();
  std::lock_guard lock(g.mutex);
  return g.engine();
}

}  // namespace Engine
