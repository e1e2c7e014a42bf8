// PairGrid: finds the overlapping pairs among many moving boxes, built afresh each time it is
// asked: boxes are sorted by the cell of their lower corner in a uniform grid sized to them, so
// each box is compared only with those of its own cell and the neighbouring ones, which lie in
// rows of three along the sorted cells.
// Internal to the physics folder.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/Geometry.h"

namespace Engine::detail {

class PairGrid {
 public:
  // Calls visit(i, j) once for every pair of overlapping boxes (indices into `boxes`, i != j;
  // touching counts), in an order that depends only on the boxes and their order.
  template <class Visit>
  void ForEachOverlap(const std::vector<Aabb>& boxes, Visit&& visit);

 private:
  struct Cell3 {
    int x, y, z;
  };
  // A box filed in a cell: the cell's key (keys grow with x, then y, then z) and the box's index.
  struct Entry {
    std::uint64_t key;
    std::int32_t index;
  };
  // An occupied cell: its key and its boxes' run in `filed_`.
  struct Cell {
    std::uint64_t key;
    std::int32_t begin, end;
  };
  // A pair of positions in `filed_` whose boxes overlap.
  struct Hit {
    std::int32_t a, b;
  };

  // Chooses the cell size and files every box in its cell or in the list of big ones.
  void Build(const std::vector<Aabb>& boxes);
  bool File(const std::vector<Aabb>& boxes, float cellSize, std::size_t maxBig);
  // Sorts `entries_` by key, keeping the order of boxes within a cell.
  void SortEntries(int keyBits);
  // Finds the overlapping pairs among the filed boxes, into hits_.
  void CollectHits();
  // Appends the overlaps of each box of `a` with each of `b` (after it, when a is b).
  void Compare(const Cell& a, const Cell& b, bool same);

  float inv_ = 1.0f;
  std::vector<float> extents_;         // per box: its largest side (not finite: negative)
  std::vector<std::uint8_t> big_;      // per box: in the list of big ones
  std::vector<std::int32_t> bigs_;     // big boxes (or not finite), in order
  std::vector<Cell3> cellOf_;          // per entry: the cell of its box's lower corner
  std::vector<Entry> entries_;         // the boxes filed in cells, by cell once sorted ...
  std::vector<Entry> scratch_;         // ... (the sort's other half)
  std::vector<std::uint32_t> counts_;  // the sort's digit counts
  std::vector<Cell> cells_;            // occupied cells, by key
  std::uint64_t strideY_ = 0;          // what one cell along y adds to a key (one along z adds 1)
  std::uint64_t strideX_ = 0;          // ... and one along x
  std::vector<Aabb> filed_;            // the boxes filed in cells, cell by cell, each cell's in order
  std::vector<std::int32_t> indexOf_;  // their indices in the boxes asked about
  std::vector<Hit> hits_;  // the first hitCount_ are this time's
  std::size_t hitCount_ = 0;
};

template <class Visit>
void PairGrid::ForEachOverlap(const std::vector<Aabb>& boxes, Visit&& visit) {
  Build(boxes);
  CollectHits();
  for (std::size_t k = 0; k < hitCount_; ++k) {
    const Hit& h = hits_[k];
    visit(indexOf_[static_cast<std::size_t>(h.a)], indexOf_[static_cast<std::size_t>(h.b)]);
  }
  // Big boxes against every box, and against the big ones after them.
  auto box = [&](std::int32_t i) -> const Aabb& { return boxes[static_cast<std::size_t>(i)]; };
  const auto n = static_cast<std::int32_t>(boxes.size());
  for (std::size_t k = 0; k < bigs_.size(); ++k) {
    const std::int32_t b = bigs_[k];
    for (std::int32_t j = 0; j < n; ++j)
      if (!big_[static_cast<std::size_t>(j)] && box(b).Overlaps(box(j))) visit(b, j);
    for (std::size_t l = k + 1; l < bigs_.size(); ++l)
      if (box(b).Overlaps(box(bigs_[l]))) visit(b, bigs_[l]);
  }
}

}  // namespace Engine::detail
