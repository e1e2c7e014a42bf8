// The pair grid finds exactly the overlapping pairs a comparison of every two boxes finds, each
// once, whatever the mix of sizes, positions and degenerate boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

#include "engine/physics/PairGrid.h"

using Engine::Vector3;
using Engine::detail::Aabb;
using Engine::detail::PairGrid;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Puts the smaller index first in each pair, then orders the list, so (3, 1) and (1, 3) both
// become (1, 3) and end up side by side. Works on its own copy: the caller's list keeps the order
// in which the grid reported it.
Pairs Sorted(Pairs pairs) {
  for (auto& [a, b] : pairs)
    if (a > b) std::swap(a, b);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// The reference answer. Since j starts at i + 1 and both loops count upwards, the pairs come out
// smaller index first and already in sorted order, so they compare directly with what Sorted
// returns.
Pairs BruteForce(const std::vector<Aabb>& boxes) {
  Pairs out;
  for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
    for (int j = i + 1; j < static_cast<int>(boxes.size()); ++j)
      if (boxes[static_cast<std::size_t>(i)].Overlaps(boxes[static_cast<std::size_t>(j)])) out.emplace_back(i, j);
  return out;
}

// The second argument is half the edge length: a half of 0.5 gives a unit cube, and a zero gives a
// box with no thickness on that axis.
Aabb Box(Vector3 center, Vector3 half) { return {center - half, center + half}; }

// The sizes drawn are half extents, so edges are up to twice `largest`. A fixed seed per case
// keeps the boxes the same from run to run.
std::vector<Aabb> RandomBoxes(unsigned seed, int count, float spread, float smallest, float largest) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> at(-spread, spread);
  std::uniform_real_distribution<float> size(smallest, largest);
  std::vector<Aabb> boxes;
  for (int i = 0; i < count; ++i) boxes.push_back(Box({at(random), at(random), at(random)}, {size(random), size(random), size(random)}));
  return boxes;
}

struct GridCase {
  const char* what;
  std::function<std::vector<Aabb>()> boxes;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's description for a
// failing parameter instead of its raw bytes.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.what; }

class PairGridMatchesBruteForce : public testing::TestWithParam<GridCase> {};

TEST_P(PairGridMatchesBruteForce, EveryOverlapOnce) {
  const std::vector<Aabb> boxes = GetParam().boxes();
  Pairs found;
  PairGrid grid;
  grid.ForEachOverlap(boxes, [&](int i, int j) { found.emplace_back(i, j); });
  for (const auto& [i, j] : found) EXPECT_NE(i, j);
  const Pairs sorted = Sorted(found);
  // Neighbours suffice to find duplicates because the list is sorted; a pair reported once as (i,
  // j) and once as (j, i) is caught too.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a pair came twice";
  EXPECT_EQ(sorted, BruteForce(boxes));

  // Asked again (the grid is reused each step), it answers the same, in the same order.
  Pairs again;
  grid.ForEachOverlap(boxes, [&](int i, int j) { again.emplace_back(i, j); });
  // Compares the unsorted lists, so a change in reporting order fails even when the pairs are the
  // same.
  EXPECT_EQ(again, found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairGridMatchesBruteForce,
    testing::Values(
        GridCase{"nothing", [] { return std::vector<Aabb>{}; }},
        GridCase{"a dense pile of equal cubes, faces touching",
                 [] {
                   // Spacing 1 with half extent 0.5 makes neighbours share a face exactly, with no
                   // rounding: one cube ends at x = 0.5 where the next begins.
                   std::vector<Aabb> boxes;
                   for (int x = 0; x < 8; ++x)
                     for (int y = 0; y < 8; ++y)
                       for (int z = 0; z < 8; ++z)
                         boxes.push_back(Box({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, Vector3(0.5f)));
                   return boxes;
                 }},
        GridCase{"a scattered cloud of mixed sizes", [] { return RandomBoxes(1, 1500, 12.0f, 0.05f, 0.8f); }},
        GridCase{"a few huge boxes among many small ones",
                 [] {
                   std::vector<Aabb> boxes = RandomBoxes(2, 800, 10.0f, 0.1f, 0.3f);
                   boxes.push_back(Box({0.0f, 0.0f, 0.0f}, {9.0f, 0.5f, 9.0f}));
                   boxes.push_back(Box({3.0f, 2.0f, -1.0f}, {4.0f, 4.0f, 0.5f}));
                   return boxes;
                 }},
        GridCase{"many big boxes: the cells grow to the biggest",
                 [] {
                   std::vector<Aabb> boxes = RandomBoxes(3, 300, 10.0f, 0.1f, 0.2f);
                   const std::vector<Aabb> big = RandomBoxes(4, 200, 10.0f, 2.0f, 3.0f);
                   boxes.insert(boxes.end(), big.begin(), big.end());
                   return boxes;
                 }},
        GridCase{"flat and point-like boxes",
                 [] {
                   std::vector<Aabb> boxes = RandomBoxes(5, 300, 3.0f, 0.0f, 0.4f);
                   boxes.push_back(Box({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}));
                   // This sheet has no height and passes through the point box above, so both meet
                   // at y = 0 exactly.
                   boxes.push_back(Box({0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 2.0f}));
                   return boxes;
                 }},
        GridCase{"far from the origin and not finite",
                 [] {
                   std::vector<Aabb> boxes = RandomBoxes(6, 200, 2.0f, 0.2f, 0.5f);
                   boxes.push_back(Box({1.0e6f, 0.0f, 0.0f}, Vector3(0.5f)));
                   // Floats near 1e6 are 0.0625 apart, so the offset becomes 0.6875; the two unit
                   // cubes still overlap.
                   boxes.push_back(Box({1.0e6f + 0.7f, 0.0f, 0.0f}, Vector3(0.5f)));
                   // Floats are 2 apart here, so adding or subtracting 1 rounds back to the centre
                   // and the box is flat in x and y.
                   boxes.push_back(Box({-3.0e7f, -3.0e7f, 0.0f}, Vector3(1.0f)));
                   const float nan = std::numeric_limits<float>::quiet_NaN();
                   // Ordered comparisons with NaN are false, so the grid must agree with whatever
                   // Overlaps makes of such bounds.
                   boxes.push_back(Box({nan, 0.0f, 0.0f}, Vector3(0.5f)));
                   const float inf = std::numeric_limits<float>::infinity();
                   boxes.push_back({{-inf, -inf, -inf}, {inf, inf, inf}});
                   return boxes;
                 }}),
    [](const testing::TestParamInfo<GridCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
