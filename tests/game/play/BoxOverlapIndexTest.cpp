// The box index behind joint filling: the same answers as testing every box, for boxes of
// every size and place, with work that follows the answer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "game/play/boss/BoxOverlapIndex.h"

namespace {

using Engine::Bounds;
using Engine::Vector3;

std::vector<std::uint32_t> EveryBoxTouching(const std::vector<Bounds>& boxes, const Bounds& query) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].Intersects(query)) out.push_back(i);
  return out;
}

struct Layout {
  const char* name;
  float spread;       // boxes lie within ±spread
  float typicalSize;  // most boxes are about this big
  int outliers;       // boxes far larger than the rest
};

class BoxOverlapLayouts : public ::testing::TestWithParam<Layout> {};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

}  // namespace

TEST_P(BoxOverlapLayouts, FindsWhatTestingEveryBoxFinds) {
  const Layout& layout = GetParam();
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-layout.spread, layout.spread);
  std::uniform_real_distribution<float> size(0.2f * layout.typicalSize, 1.5f * layout.typicalSize);
  std::vector<Bounds> boxes;
  for (int i = 0; i < 2000; ++i) boxes.push_back({{place(random), place(random), place(random)}, Vector3(size(random)) * 0.5f});
  for (int i = 0; i < layout.outliers; ++i) boxes.push_back({{place(random), 0.0f, 0.0f}, Vector3(layout.spread * 0.7f)});
  boxes.push_back({{1.0f, 1.0f, 1.0f}, Vector3(0.0f)});  // a point
  const float nan = std::numeric_limits<float>::quiet_NaN();
  boxes.push_back({{nan, 0.0f, 0.0f}, Vector3(1.0f)});  // never found
  boxes.push_back({{1.0e30f, 0.0f, 0.0f}, Vector3(1.0f)});

  BoxOverlapIndex index(boxes);
  std::vector<Bounds> queries;
  for (int i = 0; i < 300; ++i) queries.push_back({{place(random), place(random), place(random)}, Vector3(size(random) * 2.0f)});
  queries.push_back({{0.0f, 0.0f, 0.0f}, Vector3(1.0e31f)});  // everything
  queries.push_back({{1.0f, 1.0f, 1.0f}, Vector3(0.0f)});     // touching the point only at it
  for (const Bounds& query : queries) {
    std::vector<std::uint32_t> expected = EveryBoxTouching(boxes, query);
    EXPECT_EQ(index.Query(query), expected) << query.center.x << " " << query.extents.x;
  }
  EXPECT_TRUE(index.Query({{nan, 0.0f, 0.0f}, Vector3(1.0f)}).empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, BoxOverlapLayouts,
                         ::testing::Values(Layout{"Dense", 10.0f, 0.7f, 0}, Layout{"Sparse", 1000.0f, 0.7f, 0},
                                           Layout{"WithHugeBoxes", 20.0f, 1.0f, 5}, Layout{"Tiny", 0.01f, 1.0e-4f, 0}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(BoxOverlapIndex, WorkFollowsTheBoxesFound) {
  // A 30 × 30 × 30 block of unit boxes, queried cell by cell and all at once.
  std::vector<Bounds> boxes;
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 30; ++y)
      for (int z = 0; z < 30; ++z)
        boxes.push_back({{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, Vector3(0.45f)});
  BoxOverlapIndex index(boxes);
  std::size_t found = 0;
  for (const Bounds& box : boxes) found += index.Query(box).size();
  EXPECT_EQ(found, boxes.size());
  EXPECT_LE(index.candidates(), 27u * boxes.size());  // neighbours only, not 27,000 each

  // A query far larger than the block walks the occupied cells, not the empty ones around it.
  const std::uint64_t before = index.cellVisits();
  EXPECT_EQ(index.Query({{0.0f, 0.0f, 0.0f}, Vector3(1.0e6f)}).size(), boxes.size());
  EXPECT_LE(index.cellVisits() - before, 8u * boxes.size());
}
