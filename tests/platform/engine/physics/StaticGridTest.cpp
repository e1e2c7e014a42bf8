// The static grid finds every box a query box overlaps, once each, and never one taken out,
// however boxes come, go and move; the entries it keeps for boxes gone stay bounded.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "engine/physics/StaticGrid.h"

using Engine::Vector3;
using Engine::detail::Aabb;
using Engine::detail::StaticGrid;

namespace {

struct Boxes {
  std::mt19937 random{17};
  Aabb Any() {
    std::uniform_real_distribution<float> at(-40.0f, 40.0f);
    // Mostly cubes of a cell or less, some spanning many cells, a few too big for cells.
    const int kind = static_cast<int>(random() % 20);
    const float size = kind == 0 ? 30.0f : kind < 4 ? 5.0f : kind < 8 ? 0.0f : 0.7f;
    const Vector3 min(at(random), at(random), at(random));
    return {min, min + Vector3(size)};
  }
};

TEST(StaticGrid, QueriesMatchAComparisonWithEveryBoxThroughInsertsRemovalsAndMoves) {
  StaticGrid grid;
  Boxes boxes;
  constexpr std::uint32_t kIds = 1500;
  std::vector<Aabb> placed(kIds);
  std::vector<bool> present(kIds, false);
  for (int step = 0; step < 40000; ++step) {
    const std::uint32_t id = boxes.random() % kIds;
    switch (boxes.random() % 3) {
      case 0:
        if (!present[id]) {
          placed[id] = boxes.Any();
          grid.Insert(id, placed[id]);
          present[id] = true;
        }
        break;
      case 1:
        grid.Remove(id);
        present[id] = false;
        break;
      default:
        if (present[id]) {
          // Moved a little (same cells, often) or anywhere.
          placed[id] = boxes.random() % 2 ? Aabb{placed[id].min + Vector3(0.01f), placed[id].max + Vector3(0.01f)}
                                          : boxes.Any();
          grid.Update(id, placed[id]);
        }
    }
    if (step % 40 != 0) continue;
    const Aabb query = boxes.Any();
    std::multiset<std::uint32_t> seen;
    grid.Query(query, [&](std::uint32_t found) { seen.insert(found); });
    for (std::uint32_t i = 0; i < kIds; ++i) {
      if (!present[i]) {
        ASSERT_EQ(seen.count(i), 0u) << "step " << step << " id " << i;
        continue;
      }
      ASSERT_LE(seen.count(i), 1u) << "step " << step << " id " << i;
      if (placed[i].Overlaps(query)) {
        ASSERT_EQ(seen.count(i), 1u) << "step " << step << " id " << i;
      }
    }
  }
}

TEST(StaticGrid, EntriesOfRemovedOrMovedBoxesDoNotPileUp) {
  StaticGrid grid;
  // One box moved on through fresh cells for a long time, and one moved in place.
  for (int i = 0; i < 300000; ++i) {
    const float x = static_cast<float>(i % 100000) * 3.0f;
    grid.Update(0, {Vector3(x, 0.0f, 0.0f), Vector3(x + 0.5f, 0.5f, 0.5f)});
    grid.Update(1, {Vector3(0.25f), Vector3(0.75f)});
  }
  EXPECT_LT(grid.entries(), 100000u);
  // A thousand boxes removed and put back in place many times keep about their own entries.
  for (int round = 0; round < 50; ++round)
    for (std::uint32_t id = 2; id < 1002; ++id) {
      grid.Remove(id);
      const float x = static_cast<float>(id);
      grid.Insert(id, {Vector3(x, 5.0f, 5.0f), Vector3(x + 0.7f, 5.7f, 5.7f)});
    }
  int found = 0;
  grid.Query({Vector3(0.0f, 4.0f, 4.0f), Vector3(2000.0f, 7.0f, 7.0f)}, [&](std::uint32_t) { ++found; });
  EXPECT_EQ(found, 1000);
  EXPECT_LT(grid.entries(), 100000u);
}

}  // namespace
