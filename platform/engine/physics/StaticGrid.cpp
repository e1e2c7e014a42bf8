// StaticGrid: insertion and removal of static collider boxes.
#include "engine/physics/StaticGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Engine::detail {

// Keeps boxes in a hash of uniform cells and puts off most of the work of a removal. Insert writes
// an entry with the id's current generation into each cell the box covers, or lists a box of many
// cells apart. Remove raises the generation, which turns those entries stale; DropStale clears
// them when Insert next reaches the cell, and Sweep does so for the whole map. The entry counts
// must match the cells, since they decide when to sweep.
StaticGrid::Cell3 StaticGrid::CellOf(const Vector3& p) const {
  // Cell numbers within a million either way fit the 21 bits per axis that Key keeps, so different
  // cells get different keys.
  constexpr float kLimit = 1.0e6f;
  auto c = [&](float v) { return static_cast<int>(std::floor(std::clamp(v * inv_, -kLimit, kLimit))); };
  return {c(p.x), c(p.y), c(p.z)};
}

void StaticGrid::Insert(std::uint32_t id, const Aabb& box) {
  if (id >= items_.size()) {
    items_.resize(id + 1);
    stamps_.resize(id + 1, 0u);
    generations_.resize(id + 1, 0u);
  }
  Item& it = items_[id];
  it.present = true;
  it.lo = CellOf(box.min);
  it.hi = CellOf(box.max);
  ++count_;
  const long long cells =
      static_cast<long long>(it.hi.x - it.lo.x + 1) * (it.hi.y - it.lo.y + 1) * (it.hi.z - it.lo.z + 1);
  // A box over 4 x 4 x 4 cells (64) still goes into the cells; one over 5 x 4 x 4 (80) goes to the
  // list.
  it.large = cells > kLargeCells;
  if (it.large) {
    large_.push_back(id);
    return;
  }
  const Entry entry{id, generations_[id]};
  for (int x = it.lo.x; x <= it.hi.x; ++x)
    for (int y = it.lo.y; y <= it.hi.y; ++y)
      for (int z = it.lo.z; z <= it.hi.z; ++z) {
        std::vector<Entry>& cell = cells_[Key(x, y, z)];
        if (stale_ > 0) DropStale(cell);
        cell.push_back(entry);
        ++entries_;
      }
}

void StaticGrid::Remove(std::uint32_t id) {
  if (id >= items_.size() || !items_[id].present) return;
  Item& it = items_[id];
  it.present = false;
  --count_;
  ++generations_[id];
  if (it.large) {
    std::erase(large_, id);
    return;
  }
  // The stored corners are the ones Insert looped over, so this equals the number of entries it
  // made.
  stale_ += static_cast<std::size_t>(it.hi.x - it.lo.x + 1) * static_cast<std::size_t>(it.hi.y - it.lo.y + 1) *
            static_cast<std::size_t>(it.hi.z - it.lo.z + 1);
  // Stale entries in cells nothing is inserted into again would pile up: once they outnumber
  // the live ones well, all go at once (each removal pays for a few).
  if (stale_ > 2 * (entries_ - stale_) + kSweepSlack) Sweep();
}

void StaticGrid::DropStale(std::vector<Entry>& cell) {
  const std::size_t dropped = std::erase_if(cell, [this](const Entry& e) { return !Live(e); });
  entries_ -= dropped;
  stale_ -= dropped;
}

void StaticGrid::Sweep() {
  for (auto it = cells_.begin(); it != cells_.end();) {
    DropStale(it->second);
    it = it->second.empty() ? cells_.erase(it) : std::next(it);
  }
}

}  // namespace Engine::detail
