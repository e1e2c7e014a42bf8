// PairGrid: finds the overlapping pairs among many moving boxes, built afresh each time it is
// asked: boxes are sorted by the cell of their lower corner in a uniform grid sized to them, so
// each box is compared only with those of its own cell and the neighbouring ones.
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
  // A run of filed boxes in `filed_`: one cell's.
  struct Run {
    std::int32_t begin = 0, end = 0;
  };
  // A pair of positions in `filed_` whose boxes overlap.
  struct Hit {
    std::int32_t a, b;
  };
  static constexpr std::int32_t kNone = -1;

  // Chooses the cell size and files every box in its cell or in the list of big ones.
  void Build(const std::vector<Aabb>& boxes);
  bool File(const std::vector<Aabb>& boxes, float cellSize, std::size_t maxBig);
  std::size_t SlotOf(const Cell3& c);  // the cell's slot in the table, taken if new
  Run RunOf(const Cell3& c) const;     // the cell's boxes (empty: none there)
  // Finds the overlapping pairs among the filed boxes, into hits_.
  void CollectHits();
  // Appends the overlaps of each box of `a` with each of `b` (after it, when a is b).
  void Compare(Run a, Run b, bool same);

  float inv_ = 1.0f;
  std::vector<float> extents_;         // per box: its largest side (not finite: negative)
  std::vector<std::uint8_t> big_;      // per box: in the list of big ones
  std::vector<std::int32_t> bigs_;     // big boxes (or not finite), in order
  std::vector<std::uint32_t> slotOf_;  // per box filed in a cell: the cell's slot
  std::vector<std::uint64_t> keys_;    // open-addressed table: cell key ...
  std::vector<Run> runs_;              // ... its boxes in filed_ (end == kNone: free slot) ...
  std::vector<Cell3> cellAt_;          // ... and the cell itself
  std::vector<std::size_t> occupied_;  // slots in use, in the order first filled
  std::vector<Aabb> filed_;            // the boxes filed in cells, cell by cell, each cell's in order
  std::vector<std::int32_t> indexOf_;  // their indices in the boxes asked about
  std::vector<Hit> hits_;  // the first hitCount_ are this time's
  std::size_t hitCount_ = 0;
  std::size_t mask_ = 0;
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
