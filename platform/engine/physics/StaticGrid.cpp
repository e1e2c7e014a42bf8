// StaticGrid: insertion and removal of static collider boxes.
#include "engine/physics/StaticGrid.h"

#include <algorithm>
#include <cmath>

namespace Engine::detail {

StaticGrid::Cell3 StaticGrid::CellOf(const Vector3& p) const {
  constexpr float kLimit = 1.0e6f;
  auto c = [&](float v) { return static_cast<int>(std::floor(std::clamp(v * inv_, -kLimit, kLimit))); };
  return {c(p.x), c(p.y), c(p.z)};
}

void StaticGrid::Insert(std::uint32_t id, const Aabb& box) {
  if (id >= items_.size()) {
    items_.resize(id + 1);
    stamps_.resize(id + 1, 0u);
  }
  Item& it = items_[id];
  it.present = true;
  it.lo = CellOf(box.min);
  it.hi = CellOf(box.max);
  ++count_;
  const long long cells =
      static_cast<long long>(it.hi.x - it.lo.x + 1) * (it.hi.y - it.lo.y + 1) * (it.hi.z - it.lo.z + 1);
  it.large = cells > kLargeCells;
  if (it.large) {
    large_.push_back(id);
    return;
  }
  for (int x = it.lo.x; x <= it.hi.x; ++x)
    for (int y = it.lo.y; y <= it.hi.y; ++y)
      for (int z = it.lo.z; z <= it.hi.z; ++z) cells_[Key(x, y, z)].push_back(id);
}

void StaticGrid::Remove(std::uint32_t id) {
  if (id >= items_.size() || !items_[id].present) return;
  Item& it = items_[id];
  it.present = false;
  --count_;
  if (it.large) {
    std::erase(large_, id);
    return;
  }
  for (int x = it.lo.x; x <= it.hi.x; ++x)
    for (int y = it.lo.y; y <= it.hi.y; ++y)
      for (int z = it.lo.z; z <= it.hi.z; ++z) {
        const auto found = cells_.find(Key(x, y, z));
        if (found == cells_.end()) continue;
        auto& ids = found->second;
        if (auto pos = std::find(ids.begin(), ids.end(), id); pos != ids.end()) {
          *pos = ids.back();
          ids.pop_back();
        }
        if (ids.empty()) cells_.erase(found);
      }
}

}  // namespace Engine::detail
