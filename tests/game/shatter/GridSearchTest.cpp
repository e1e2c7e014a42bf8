// The bit-row break search against the literal recursive search, and its grid-level cases.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "game/shatter/grid/ReferenceSearch.h"
#include "game/shatter/grid/ShatterGrid.h"

namespace Orvane::Shatter {
namespace {

// Checks the fast grid search by running it beside a plain reference search on the same grid and
// comparing marks, gap layer, groups and main group. The random test feeds it many grids and keeps
// breaking pieces, so states left by earlier breaks are compared too. The fixed cases below pin
// down small results by hand, using Separate to find loose groups and Break to clear a piece and
// take the loose groups out in one go. Piece numbers start at 1, because 0 stands for an empty
// cell.
void ExpectSame(ShatterGrid& grid, const std::string& what) {
  const Reference::Result expected = Reference::Run(grid);
  const SearchResult actual = grid.Separate();
  for (std::size_t flat = 0; flat < grid.CellCount(); ++flat) {
    ASSERT_EQ(grid.IsMarked(flat), expected.marked[flat] != 0) << what << " cell " << flat;
  }
  EXPECT_EQ(actual.gapLayer, expected.gapLayer) << what;
  ASSERT_EQ(actual.groups, expected.groups) << what;
  if (!expected.groups.empty()) {
    EXPECT_EQ(actual.mainGroup, expected.mainGroup) << what;
  }
}

// Random grids with holes, broken pieces and (optionally) pieces spread over several cells,
// some of them far apart; each grid is then broken piece by piece.
TEST(ShatterGridSearch, MatchesRecursiveSearchOnRandomGrids) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    const int sx = 1 + static_cast<int>(random() % 5), sy = 1 + static_cast<int>(random() % 5);
    // Every fourth round can be up to 70 cells deep, so a run along z may be longer than a 64-bit
    // word. Those rounds are even, so they never mix with the multi-cell pieces of the odd rounds.
    const int sz = 1 + static_cast<int>(random() % (round % 4 == 0 ? 70 : 6));
    ShatterGrid grid(sx, sy, sz);
    const bool large = round % 2 == 1;
    // Gives a fill between 0.45 and 0.945, from sparse grids with many loose groups to nearly
    // solid ones.
    const double fill = 0.45 + 0.5 * (random() % 100) / 100.0;
    std::uint32_t next = 1;
    for (std::size_t flat = 0; flat < grid.CellCount(); ++flat) {
      if (random() % 1000 > fill * 1000) continue;
      std::uint32_t piece = next++;
      // `next` has already moved on, so the pick is from the earlier numbers: with next at 5 the
      // new piece would be 4 and the choice is 1 to 3. Number 4 then has no cells at all.
      if (large && next > 2 && random() % 4 == 0) piece = 1 + random() % (next - 2);
      grid.Set(flat, piece);
    }
    for (std::uint32_t p = 1; p < next; ++p)
      if (random() % 10 == 0) grid.SetPieceLive(p, false);
    const std::string what = "round " + std::to_string(round);
    ExpectSame(grid, what);
    for (int step = 0; step < 6 && next > 1; ++step) {
      const std::uint32_t piece = 1 + random() % (next - 1);
      // A number may have no cells because its cell went to an earlier piece, or because a former
      // step cleared or removed it.
      if (grid.CellsOf(piece) == 0) continue;
      grid.ClearPiece(piece);
      ExpectSame(grid, what + " step " + std::to_string(step));
      // The loose groups go only after the comparison, so that the next break starts from what is
      // still attached.
      grid.RemoveSeparated(grid.Separate());
    }
  }
}

ShatterGrid Line(int sx, int sy, int sz) {
  ShatterGrid grid(sx, sy, sz);
  // Piece numbers are the flat index plus one, so piece 2 sits in cell 1.
  for (std::size_t flat = 0; flat < grid.CellCount(); ++flat) grid.Set(flat, static_cast<std::uint32_t>(flat + 1));
  return grid;
}

// `gap` is the first x layer left empty, or nothing while each layer still holds a piece. Breaking
// 2 in a row of one layer cuts off 3 but leaves 1 and 3 in layer 0, hence no gap.
struct LineCase {
  const char* name;
  int sx, sy;
  std::uint32_t broken;
  std::optional<int> gap;
  std::vector<std::vector<std::uint32_t>> groups;
};

TEST(ShatterGridSearch, ColumnAndRowCases) {
  const LineCase cases[] = {
      {"column, middle", 3, 1, 2, 1, {{3}}},
      {"column, anchor", 3, 1, 1, 0, {{2, 3}}},
      {"row in layer 0, middle", 1, 3, 2, std::nullopt, {{3}}},
  };
  for (const LineCase& c : cases) {
    ShatterGrid grid = Line(c.sx, c.sy, 1);
    const SearchResult result = grid.Break(c.broken);
    EXPECT_EQ(result.gapLayer, c.gap) << c.name;
    EXPECT_EQ(result.groups, c.groups) << c.name;
    EXPECT_EQ(result.mainGroup, 0u) << c.name;
    for (const auto& group : c.groups) {
      for (const std::uint32_t piece : group) {
        EXPECT_EQ(grid.CellsOf(piece), 0u) << c.name;
      }
    }
  }
}

TEST(ShatterGridSearch, EqualGroupsComeInFlatOrderAndTheFirstIsMain) {
  // Layer 0: 1 2 3 4 5 along y, layer 1: 6..10. Without 2, 7, 4, 9 only {1, 6} keeps the anchor.
  ShatterGrid grid(2, 5, 1);
  for (std::uint32_t p = 1; p <= 10; ++p) grid.Set(p - 1, p);
  for (const std::uint32_t p : {2u, 7u, 4u, 9u}) grid.ClearPiece(p);
  // What remains is the pairs {1, 6}, {3, 8} and {5, 10}, joined along x. Both layers still hold
  // three pieces, so there is no gap even though two pairs are loose.
  const SearchResult result = grid.Separate();
  EXPECT_FALSE(result.gapLayer.has_value());
  EXPECT_EQ(result.groups, (std::vector<std::vector<std::uint32_t>>{{3, 8}, {5, 10}}));
  EXPECT_EQ(result.mainGroup, 0u);
}

TEST(ShatterGridSearch, EmptyTrailingLayersGiveAnEmptyMainGroup) {
  ShatterGrid grid(3, 1, 1);
  grid.Set(0, 1);
  grid.Set(1, 2);
  // Layer 2 was empty from the start, so breaking 2 opens the gap at layer 1 with nothing beyond
  // it to fall.
  const SearchResult result = grid.Break(2);
  EXPECT_EQ(result.gapLayer, 1);
  EXPECT_TRUE(result.EmptyMainGroup());
  EXPECT_EQ(grid.CellsOf(1), 1u);
}

TEST(ShatterGridSearch, LargePieceIsClearedFromAllItsCells) {
  ShatterGrid grid(3, 1, 1);
  grid.Set(0, 1);
  grid.Set(1, 2);
  grid.Set(2, 2);
  EXPECT_TRUE(grid.HasLargePieces());
  grid.Break(2);
  EXPECT_EQ(grid.At(1), 0u);
  EXPECT_EQ(grid.At(2), 0u);
  EXPECT_FALSE(grid.HasLargePieces());
}

TEST(ShatterGridSearch, ExtentCornerCases) {
  // Without x layers there is none that could be empty. With three layers but no cells in them,
  // layer 0 is already the gap.
  EXPECT_FALSE(ShatterGrid(0, 3, 3).Separate().gapLayer.has_value());
  EXPECT_EQ(ShatterGrid(3, 0, 3).Separate().gapLayer, 0);
  EXPECT_EQ(ShatterGrid(3, 3, 0).Separate().gapLayer, 0);
}

// A chain of cells far longer than any call stack could follow cell by cell.
TEST(ShatterGridSearch, LongChainsDoNotExhaustTheStack) {
  constexpr int kLength = 300000;
  ShatterGrid grid(kLength, 1, 1);
  for (int x = 0; x < kLength; ++x) grid.Set(static_cast<std::size_t>(x), static_cast<std::uint32_t>(x + 1));
  const SearchResult result = grid.Break(kLength / 2);
  // Piece 150000 sits at x = 149999, which becomes the gap; pieces 150001 to 300000 come off as
  // one group of 150000.
  EXPECT_EQ(result.gapLayer, kLength / 2 - 1);
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0].size(), static_cast<std::size_t>(kLength / 2));
}

}  // namespace
}  // namespace Orvane::Shatter
