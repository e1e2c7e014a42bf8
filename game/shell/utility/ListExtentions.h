// List helpers for any element type: shuffles (also of two lists alike), random and last items.
// Randomness comes from the engine's generator, so Engine::Random::InitState makes them repeatable.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/math/Random.h"

struct ListExtentions {
  // A new list in random order (each element sorted by a fresh random 128-bit key); the input
  // is unchanged.
  template <class T>
  static std::vector<T> Shuffle(const std::vector<T>& list) {
    std::vector<std::pair<std::array<std::uint64_t, 2>, std::size_t>> keyed;
    keyed.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) keyed.push_back({{Engine::Random::Bits(), Engine::Random::Bits()}, i});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> out;
    out.reserve(list.size());
    for (const auto& [key, index] : keyed) out.push_back(list[index]);
    return out;
  }

  // Shuffles in place (Fisher-Yates from the end) and returns the permutation: entry p is the
  // index, before shuffling, of the element now at p.
  template <class T>
  static std::vector<int> ShuffleInt(std::vector<T>& list) {
    std::vector<int> permutation(list.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    for (int a = static_cast<int>(list.size()); a >= 2; --a) {
      const int i = Engine::Random::Range(0, a);
      std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(a - 1)]);
      std::swap(permutation[static_cast<std::size_t>(i)], permutation[static_cast<std::size_t>(a - 1)]);
    }
    return permutation;
  }

  // Applies a permutation from ShuffleInt to another list of the same length.
  template <class T>
  static void ShuffleWithGivenArray(std::vector<T>& list, const std::vector<int>& shuffleList) {
    if (shuffleList.size() != list.size()) throw std::invalid_argument("permutation and list differ in length");
    const std::vector<T> old = list;
    for (std::size_t p = 0; p < list.size(); ++p) {
      const int from = shuffleList[p];
      if (from < 0 || static_cast<std::size_t>(from) >= old.size()) throw std::out_of_range("permutation index");
      list[p] = old[static_cast<std::size_t>(from)];
    }
  }

  template <class T>
  static const T& RandomItem(const std::vector<T>& list) {
    if (list.empty()) throw std::out_of_range("RandomItem of an empty list");
    return list[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(list.size())))];
  }

  template <class T>
  static const T& LastItem(const std::vector<T>& list) {
    if (list.empty()) throw std::out_of_range("LastItem of an empty list");
    return list.back();
  }
};
