// ShapeCache: making Bullet shapes from scaled geometry, once per distinct geometry.
#include "engine/physics/ShapeCache.h"

#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <bit>

namespace Engine::detail {

namespace {

// Sizes are raised to at least kMin, so a flat or zero-sized geometry still yields a shape with
// some thickness. A kind outside the three cases yields null.
std::unique_ptr<btCollisionShape> MakeShape(const Geom& g) {
  constexpr float kMin = 1e-4f;
  switch (g.kind) {
    case LocalShape::Kind::Box: {
      const Vector3 half = glm::max(g.halfExtents, Vector3(kMin));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      const float smallest = std::min({half.x, half.y, half.z});
      // A thin box gets a margin of half its smallest half extent: 0.05 gives 0.025.
      if (smallest < 0.08f) box->setMargin(smallest * 0.5f);
      return box;
    }
    case LocalShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(std::max(g.radius, kMin));
    case LocalShape::Kind::Capsule: {
      const float r = std::max(g.radius, kMin);
      // Bullet's capsule height runs between the cap centres, without the caps: halfSegment 0.5
      // and radius 0.5 give h = 1 and a total length of 2.
      const float h = 2.0f * g.halfSegment;
      if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
      if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
      return std::make_unique<btCapsuleShape>(r, h);
    }
  }
  return nullptr;
}

}  // namespace

std::size_t ShapeCache::KeyHash::operator()(const Key& k) const {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (const std::uint32_t v : k) h = (h ^ v) * 0xFF51AFD7ED558CCDull;
  // Multiplying carries differences upwards only, so the high half is folded back into the low
  // bits.
  return static_cast<std::size_t>(h ^ (h >> 32));
}

// Floats are compared by their bits, before MakeShape's clamping: 0.0 and -0.0 get separate but
// equal shapes. The leading number keeps the kinds apart.
ShapeCache::Key ShapeCache::KeyOf(const Geom& g) {
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  switch (g.kind) {
    case LocalShape::Kind::Box:
      return {0u, bits(g.halfExtents.x), bits(g.halfExtents.y), bits(g.halfExtents.z), 0u};
    case LocalShape::Kind::Sphere:
      return {1u, bits(g.radius), 0u, 0u, 0u};
    case LocalShape::Kind::Capsule:
      return {2u, bits(g.radius), bits(g.halfSegment), static_cast<std::uint32_t>(g.axis), 0u};
  }
  return {3u, 0u, 0u, 0u, 0u};
}

SharedShape ShapeCache::Get(const Geom& g) {
  const Key key = KeyOf(g);
  // Until a first shape is stored, lastKey_ matches nothing real, hence the test of last_.
  if (last_ && key == lastKey_) return last_;
  auto [it, added] = shapes_.try_emplace(key);
  if (added) it->second = SharedShape(MakeShape(g));
  lastKey_ = key;
  // Set before Sweep: this second reference keeps the new shape from being dropped.
  last_ = it->second;
  if (added && shapes_.size() >= sweepAt_) Sweep();
  return last_;
}

void ShapeCache::Sweep() {
  // A count of 1 is the map's own reference.
  std::erase_if(shapes_, [](const auto& entry) { return entry.second.use_count() == 1; });
  // Waiting for the survivors to double spreads the cost of sweeping: 100 left means the next at
  // 200, 10 left means 64.
  sweepAt_ = std::max(kFirstSweep, 2 * shapes_.size());
}

}  // namespace Engine::detail
