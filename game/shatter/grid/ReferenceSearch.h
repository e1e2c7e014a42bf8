// Literal recursive form of the break search, kept as the yardstick for the fast search in
// tests and benchmarks. Recursion depth grows with the region: use on small grids only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "game/shatter/grid/ShatterGrid.h"

namespace Orvane::Shatter::Reference {

// Works out by plain recursion what stays and what separates. Run marks the region of the first
// live cell with Connected, finds the first x-layer without a mark, lists the pieces of the
// occupied cells that do not stay, and grows groups from that list with Separated. The marks and
// the list are members that Run does not reset, so each Search serves one Run; the free function
// builds a fresh one.
struct Result {
  std::vector<std::uint8_t> marked;  // per cell, flat order
  std::optional<int> gapLayer;
  std::vector<std::vector<std::uint32_t>> groups;  // each in flat order of the piece's first cell
  std::size_t mainGroup = 0;
};

// Holds the grid by reference, so the grid must outlive the search.
class Search {
 public:
  explicit Search(const ShatterGrid& grid) : g_(grid), marked_(grid.CellCount(), 0) {}

  Result Run() {
    Result out;
    for (std::size_t flat = 0; flat < g_.CellCount(); ++flat)
      if (g_.At(flat) != 0 && g_.IsLive(flat)) {
        const auto [x, y, z] = Coords(flat);
        Connected(x, y, z);
        // Only the first live cell seeds the region; a live region not connected to it counts as
        // separated.
        break;
      }
    for (int x = 0; x < g_.SizeX() && !out.gapLayer; ++x) {
      bool any = false;
      for (int y = 0; y < g_.SizeY(); ++y)
        for (int z = 0; z < g_.SizeZ(); ++z) any = any || marked_[g_.Flat(x, y, z)];
      if (!any) out.gapLayer = x;
    }
    for (std::size_t flat = 0; flat < g_.CellCount(); ++flat) {
      const int x = std::get<0>(Coords(flat));
      // The region is connected and so covers consecutive x-layers, which means the layer test
      // matters only when the gap is layer 0. If the first live cell has x = 1, layer 0 is
      // unmarked and nothing stays.
      const bool stays = marked_[flat] && (!out.gapLayer || x < *out.gapLayer);
      // A piece is listed once per separated cell; the grouping loop skips the repeats.
      if (!stays && g_.At(flat) != 0) separated_.push_back(g_.At(flat));
    }
    for (const std::uint32_t piece : separated_) {
      bool grouped = false;
      for (const auto& group : out.groups) grouped = grouped || Contains(group, piece);
      if (grouped) continue;
      std::vector<std::uint32_t> group;
      const auto [x, y, z] = Coords(*g_.FirstCellOf(piece));
      Separated(group, x, y, z);
      out.groups.push_back(std::move(group));
    }
    std::size_t largest = 0;
    for (std::size_t i = 0; i < out.groups.size(); ++i) {
      // The strict comparison keeps the earliest group on a tie: sizes 2, 3, 3 choose index 1.
      if (out.groups[i].size() > largest) {
        largest = out.groups[i].size();
        out.mainGroup = i;
      }
      std::sort(out.groups[i].begin(), out.groups[i].end(),
                [&](std::uint32_t a, std::uint32_t b) { return *g_.FirstCellOf(a) < *g_.FirstCellOf(b); });
    }
    out.marked = marked_;
    return out;
  }

 private:
  // Inverse of Flat: in a 2 × 3 × 4 grid, 23 gives z = 23 % 4 = 3, y = 5 % 3 = 2 and x = 23 / 12 =
  // 1.
  std::tuple<int, int, int> Coords(std::size_t flat) const {
    const auto z = static_cast<int>(flat % g_.SizeZ());
    const auto y = static_cast<int>((flat / g_.SizeZ()) % g_.SizeY());
    const auto x = static_cast<int>(flat / (static_cast<std::size_t>(g_.SizeZ()) * g_.SizeY()));
    return {x, y, z};
  }
  bool Inside(int x, int y, int z) const {
    return x >= 0 && y >= 0 && z >= 0 && x < g_.SizeX() && y < g_.SizeY() && z < g_.SizeZ();
  }
  static bool Contains(const std::vector<std::uint32_t>& list, std::uint32_t piece) {
    return std::find(list.begin(), list.end(), piece) != list.end();
  }

  void Connected(int x, int y, int z) {
    const std::size_t flat = g_.Flat(x, y, z);
    if (g_.At(flat) == 0 || !g_.IsLive(flat)) return;
    marked_[flat] = 1;
    const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : d)
      if (Inside(x + n[0], y + n[1], z + n[2]) && !marked_[g_.Flat(x + n[0], y + n[1], z + n[2])])
        Connected(x + n[0], y + n[1], z + n[2]);
  }

  // Membership is tested by piece, not by cell, so a large piece is explored only from the cell
  // where the walk first enters it.
  void Separated(std::vector<std::uint32_t>& group, int x, int y, int z) {
    const std::uint32_t piece = g_.At(g_.Flat(x, y, z));
    if (Contains(group, piece)) return;
    group.push_back(piece);
    const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : d) {
      if (!Inside(x + n[0], y + n[1], z + n[2])) continue;
      const std::uint32_t other = g_.At(g_.Flat(x + n[0], y + n[1], z + n[2]));
      if (other != 0 && Contains(separated_, other)) Separated(group, x + n[0], y + n[1], z + n[2]);
    }
  }

  const ShatterGrid& g_;
  std::vector<std::uint8_t> marked_;
  std::vector<std::uint32_t> separated_;
};

inline Result Run(const ShatterGrid& grid) { return Search(grid).Run(); }

}  // namespace Orvane::Shatter::Reference
