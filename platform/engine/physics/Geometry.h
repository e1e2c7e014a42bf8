// Exact shape tests in world space (boxes, spheres, capsules) used by the physics queries.
// Internal to the physics folder.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"

namespace Engine::detail {

inline bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Aabb {
  Vector3 min{0.0f};
  Vector3 max{0.0f};
  // All six comparisons, without a branch each: the answer is hard to predict in a pile of boxes.
  bool Overlaps(const Aabb& o) const {
    return (min.x <= o.max.x) & (max.x >= o.min.x) & (min.y <= o.max.y) & (max.y >= o.min.y) & (min.z <= o.max.z) &
           (max.z >= o.min.z);
  }
};

struct Pose {
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

inline Pose operator*(const Pose& a, const Pose& b) {
  return {a.position + a.rotation * b.position, glm::normalize(a.rotation * b.rotation)};
}
inline Pose Inverse(const Pose& p) {
  const Quaternion inv = glm::inverse(p.rotation);
  return {inv * -p.position, inv};
}

// A scaled shape: box half extents, sphere radius, or capsule radius + half segment length.
struct Geom {
  LocalShape::Kind kind = LocalShape::Kind::Box;
  Vector3 halfExtents{0.5f};
  float radius = 0.5f;
  float halfSegment = 0.0f;
  int axis = 1;
  bool operator==(const Geom&) const = default;
  float Volume() const;
};

// The scaled shape and its pose (the shape's centre included) for an object at `objectPose`
// with lossy scale `scale`.
Geom MakeGeom(const LocalShape& shape, const Vector3& scale);
Vector3 ScaledCenter(const LocalShape& shape, const Vector3& scale);

Aabb GeomAabb(const Geom& g, const Pose& pose);
Vector3 ClosestPoint(const Geom& g, const Pose& pose, const Vector3& point);
bool SphereOverlaps(const Geom& g, const Pose& pose, const Vector3& centre, float radius);
bool BoxOverlaps(const Geom& g, const Pose& pose, const Vector3& centre, const Vector3& halfExtents,
                 const Quaternion& rotation);
// Whether two posed shapes overlap (touching counts).
bool GeomsOverlap(const Geom& a, const Pose& pa, const Geom& b, const Pose& pb);

}  // namespace Engine::detail
