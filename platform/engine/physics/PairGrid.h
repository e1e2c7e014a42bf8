// PairGrid: finds the overlapping pairs among many moving boxes, built afresh each time it is
// asked: boxes are hashed by the cell of their lower corner into a uniform grid sized to them,
// so each box is compared only with those of its own cell and the neighbouring ones.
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
  static constexpr std::int32_t kNone = -1;

  // Chooses the cell size and files every box in its cell or in the list of big ones.
  void Build(const std::vector<Aabb>& boxes);
  bool File(const std::vector<Aabb>& boxes, float cellSize, std::size_t maxBig);
  std::size_t SlotOf(const Cell3& c);         // the cell's slot in the table, taken if new
  std::int32_t HeadOf(const Cell3& c) const;  // the cell's first box (kNone: no box there)

  float inv_ = 1.0f;
  std::vector<float> extents_;        // per box: its largest side (not finite: negative)
  std::vector<std::int32_t> next_;    // per box: the next box of its cell
  std::vector<std::uint8_t> big_;     // per box: in the list of big ones
  std::vector<std::int32_t> bigs_;    // big boxes (or not finite), in order
  std::vector<std::uint64_t> keys_;   // open-addressed table: cell key ...
  std::vector<std::int32_t> heads_;   // ... its first box (kNone: free slot) ...
  std::vector<Cell3> cellAt_;         // ... and the cell itself
  std::vector<std::size_t> occupied_;  // slots in use, in the order first filled
  std::size_t mask_ = 0;
};

template <class Visit>
void PairGrid::ForEachOverlap(const std::vector<Aabb>& boxes, Visit&& visit) {
  Build(boxes);
  auto box = [&](std::int32_t i) -> const Aabb& { return boxes[static_cast<std::size_t>(i)]; };
  auto after = [&](std::int32_t i) { return next_[static_cast<std::size_t>(i)]; };
  // The 13 neighbours after a cell (in x, y, z order): each pair of neighbouring cells is seen
  // from one side only. Each neighbour is looked up once per cell, not once per box.
  static constexpr int kForward[13][3] = {{0, 0, 1},  {0, 1, -1}, {0, 1, 0},  {0, 1, 1},  {1, -1, -1},
                                          {1, -1, 0}, {1, -1, 1}, {1, 0, -1}, {1, 0, 0},  {1, 0, 1},
                                          {1, 1, -1}, {1, 1, 0},  {1, 1, 1}};
  for (const std::size_t slot : occupied_) {
    const std::int32_t first = heads_[slot];
    for (std::int32_t i = first; i != kNone; i = after(i))
      for (std::int32_t j = after(i); j != kNone; j = after(j))
        if (box(i).Overlaps(box(j))) visit(i, j);
    const Cell3 c = cellAt_[slot];
    for (const auto& d : kForward) {
      const std::int32_t other = HeadOf({c.x + d[0], c.y + d[1], c.z + d[2]});
      if (other == kNone) continue;
      for (std::int32_t i = first; i != kNone; i = after(i))
        for (std::int32_t j = other; j != kNone; j = after(j))
          if (box(i).Overlaps(box(j))) visit(i, j);
    }
  }
  // Big boxes against every box, and against the big ones after them.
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
