// ShapeCache: one Bullet shape per distinct scaled geometry, shared by all colliders of it.
// Shapes are never changed once made, so the thousands of equal cubes of a level share one
// instead of making (and later freeing) one each. Internal to the physics folder.
#pragma once

#include <btBulletCollisionCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/physics/Geometry.h"

namespace Engine::detail {

using SharedShape = std::shared_ptr<btCollisionShape>;

class ShapeCache {
 public:
  // The shape for `g`, made at its first use.
  SharedShape Get(const Geom& g);
  // Distinct shapes held (some may no longer be used by anyone).
  std::size_t size() const { return shapes_.size(); }

 private:
  // The kind and the bits of the fields that kind reads.
  using Key = std::array<std::uint32_t, 5>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  static Key KeyOf(const Geom& g);
  // Drops the shapes only the cache still holds.
  void Sweep();

  std::unordered_map<Key, SharedShape, KeyHash> shapes_;
  std::size_t sweepAt_ = kFirstSweep;
  static constexpr std::size_t kFirstSweep = 64;
  // The last shape asked for: runs of equal colliders skip the hash look-up.
  Key lastKey_{};
  SharedShape last_;
};

}  // namespace Engine::detail
