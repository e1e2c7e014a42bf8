// StaticGrid: a uniform hashed grid over the bounding boxes of static colliders, answering
// box-shaped candidate queries faster than a tree for the dense blocks of the game.
// Internal to the physics folder.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/physics/Geometry.h"

namespace Engine::detail {

class StaticGrid {
 public:
  explicit StaticGrid(float cellSize = 2.0f) : inv_(1.0f / cellSize) {}

  // Ids are small integers chosen by the caller (slots), each inserted at most once.
  void Insert(std::uint32_t id, const Aabb& box);
  // Leaves the id's cells alone: their entries for it are only known to be stale from then on,
  // and are dropped when an insertion reaches their cell (or by an occasional sweep). A blast
  // turning thousands of standing cubes loose touches none of their cells.
  void Remove(std::uint32_t id);
  void Update(std::uint32_t id, const Aabb& box) {
    Remove(id);
    Insert(id, box);
  }
  // Calls visit(id) once for every id whose box may overlap `box` (each at most once).
  template <class F>
  void Query(const Aabb& box, F&& visit);
  // Entries held in cells, stale ones included.
  std::size_t entries() const { return entries_; }

 private:
  struct Cell3 {
    int x, y, z;
  };
  // An id in a cell, as of one of its insertions: stale once the id's generation moved on.
  struct Entry {
    std::uint32_t id;
    std::uint32_t generation;
  };
  struct Item {
    Cell3 lo{0, 0, 0};
    Cell3 hi{0, 0, 0};
    bool present = false;
    bool large = false;  // kept in the list of large items instead of the cells
  };
  static constexpr long long kLargeCells = 64;
  static constexpr std::size_t kSweepSlack = 1 << 16;  // stale entries always let be

  Cell3 CellOf(const Vector3& p) const;
  static std::uint64_t Key(int x, int y, int z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x) & 0x1FFFFFu) << 42) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y) & 0x1FFFFFu) << 21) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(z) & 0x1FFFFFu));
  }
  bool Mark(std::uint32_t id) {
    if (stamps_[id] == stamp_) return false;
    stamps_[id] = stamp_;
    return true;
  }
  bool Live(const Entry& e) const { return generations_[e.id] == e.generation; }
  void DropStale(std::vector<Entry>& cell);
  // Drops every stale entry and every empty cell.
  void Sweep();

  float inv_;
  std::unordered_map<std::uint64_t, std::vector<Entry>> cells_;
  std::vector<Item> items_;
  std::vector<std::uint32_t> generations_;  // per id: moves on at each removal
  std::vector<std::uint32_t> large_;
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 0;
  std::size_t count_ = 0;
  std::size_t entries_ = 0;  // in cells
  std::size_t stale_ = 0;    // of those, stale
};

template <class F>
void StaticGrid::Query(const Aabb& box, F&& visit) {
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_ = 1;
  }
  for (std::uint32_t id : large_)
    if (Mark(id)) visit(id);
  const Cell3 lo = CellOf(box.min);
  const Cell3 hi = CellOf(box.max);
  const long long cells = static_cast<long long>(hi.x - lo.x + 1) * (hi.y - lo.y + 1) * (hi.z - lo.z + 1);
  if (cells > static_cast<long long>(count_) || cells > (1 << 20)) {
    // Huge query: cheaper to look at every item.
    for (std::uint32_t id = 0; id < items_.size(); ++id) {
      const Item& it = items_[id];
      if (!it.present || it.large) continue;
      if (it.hi.x < lo.x || it.lo.x > hi.x || it.hi.y < lo.y || it.lo.y > hi.y || it.hi.z < lo.z || it.lo.z > hi.z)
        continue;
      if (Mark(id)) visit(id);
    }
    return;
  }
  for (int x = lo.x; x <= hi.x; ++x)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int z = lo.z; z <= hi.z; ++z) {
        const auto found = cells_.find(Key(x, y, z));
        if (found == cells_.end()) continue;
        for (const Entry& e : found->second)
          if (Live(e) && Mark(e.id)) visit(e.id);
      }
}

}  // namespace Engine::detail
