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
  void Remove(std::uint32_t id);
  void Update(std::uint32_t id, const Aabb& box) {
    Remove(id);
    Insert(id, box);
  }
  // Calls visit(id) once for every id whose box may overlap `box` (each at most once).
  template <class F>
  void Query(const Aabb& box, F&& visit);

 private:
  struct Cell3 {
    int x, y, z;
  };
  struct Item {
    Cell3 lo{0, 0, 0};
    Cell3 hi{0, 0, 0};
    bool present = false;
    bool large = false;  // kept in the list of large items instead of the cells
  };
  static constexpr long long kLargeCells = 64;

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

  float inv_;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
  std::vector<Item> items_;
  std::vector<std::uint32_t> large_;
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 0;
  std::size_t count_ = 0;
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
        for (std::uint32_t id : found->second)
          if (Mark(id)) visit(id);
      }
}

}  // namespace Engine::detail
