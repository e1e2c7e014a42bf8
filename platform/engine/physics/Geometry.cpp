// Exact shape tests for the physics queries.
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Engine::detail {
namespace {

// Answers size, closest-point and overlap questions about boxes, spheres and capsules without
// keeping state. MakeGeom turns a local shape and a scale into a Geom, which the other functions
// read together with a world pose. Spheres and capsules are handled as a point or segment with a
// radius around it, so their tests come down to a distance from that core. GeomsOverlap picks the
// test by kind, and shapes that just touch count as overlapping.
constexpr float kPi = 3.14159265358979f;

Vector3 Axis(int axis) {
  Vector3 v(0.0f);
  v[axis] = 1.0f;
  return v;
}

void Segment(const Geom& g, const Pose& pose, Vector3& a, Vector3& b) {
  const Vector3 d = pose.rotation * (Axis(g.axis) * g.halfSegment);
  a = pose.position - d;
  b = pose.position + d;
}

Vector3 ClosestOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
  const Vector3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A segment of no length, such as a capsule squeezed into a sphere, is treated as the point a to
  // avoid dividing by zero.
  if (len2 <= 1e-12f) return a;
  return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

Vector3 ClosestOnBox(const Vector3& half, const Pose& pose, const Vector3& p) {
  // A unit quaternion with w equal to 1 is no rotation, so the box can be clamped in world axes
  // without turning the point there and back.
  if (pose.rotation.w == 1.0f) return pose.position + glm::clamp(p - pose.position, -half, half);
  const Vector3 local = glm::inverse(pose.rotation) * (p - pose.position);
  return pose.position + pose.rotation * glm::clamp(local, -half, half);
}

// Separating-axis test of two oriented boxes.
bool BoxBox(const Vector3& ha, const Pose& a, const Vector3& hb, const Pose& b) {
  const glm::mat3 ra = glm::mat3_cast(a.rotation);
  const glm::mat3 rb = glm::mat3_cast(b.rotation);
  const Vector3 d = b.position - a.position;
  float r[3][3];
  float absR[3][3];
  constexpr float eps = 1e-6f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(ra[i], rb[j]);
      // Edges that are nearly parallel have a cross product close to zero, and rounding could then
      // report a false gap. The small addition tips such cases towards overlap.
      absR[i][j] = std::abs(r[i][j]) + eps;
    }
  // The offset between centres in a's axes, the frame the tests below work in.
  const Vector3 t(glm::dot(d, ra[0]), glm::dot(d, ra[1]), glm::dot(d, ra[2]));
  for (int i = 0; i < 3; ++i) {
    const float rB = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
    // Face axes of a. For unassisted numbers, two aligned boxes with half size 0.5 and centres 1.2
    // apart have 1.2 > 0.5 + 0.5, so they are separate.
    if (std::abs(t[i]) > ha[i] + rB) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float rA = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
    const float proj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(proj) > rA + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    // The axis here is a's edge i crossed with b's edge j. It has no part along either edge, so
    // just the other two half sizes of each box count. These nine axes catch boxes that pass edge
    // to edge, which the face axes miss.
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const float rA = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const float rB = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      const float proj = std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      if (proj > rA + rB) return false;
    }
  }
  return true;
}

// Distance between a segment and a box by alternating projections (both sets are convex).
float SegmentBoxDistance(const Vector3& a, const Vector3& b, const Vector3& half, const Pose& box) {
  // Starts from the segment point nearest the box centre, then projects back and forth; the
  // distance does not grow from one round to the next. It stops when both points settle or after
  // 16 rounds, so the result is the distance between two real points of the shapes.
  Vector3 onSegment = ClosestOnSegment(a, b, box.position);
  Vector3 onBox = ClosestOnBox(half, box, onSegment);
  for (int i = 0; i < 16; ++i) {
    const Vector3 nextSegment = ClosestOnSegment(a, b, onBox);
    const Vector3 nextBox = ClosestOnBox(half, box, nextSegment);
    const bool settled = glm::distance(nextSegment, onSegment) < 1e-6f && glm::distance(nextBox, onBox) < 1e-6f;
    onSegment = nextSegment;
    onBox = nextBox;
    if (settled) break;
  }
  return glm::distance(onSegment, onBox);
}

}  // namespace

float Geom::Volume() const {
  switch (kind) {
    case LocalShape::Kind::Box:
      return 8.0f * halfExtents.x * halfExtents.y * halfExtents.z;
    case LocalShape::Kind::Sphere:
      return 4.0f / 3.0f * kPi * radius * radius * radius;
    case LocalShape::Kind::Capsule:
      // The two caps make one sphere, and the cylinder between them is twice the half segment
      // long.
      return 4.0f / 3.0f * kPi * radius * radius * radius + kPi * radius * radius * 2.0f * halfSegment;
  }
  return 0.0f;
}

Geom MakeGeom(const LocalShape& shape, const Vector3& scale) {
  // A mirrored object has a negative scale, but sizes must stay positive.
  const Vector3 s = glm::abs(scale);
  Geom g;
  g.kind = shape.kind;
  switch (shape.kind) {
    case LocalShape::Kind::Box:
      g.halfExtents = glm::abs(shape.size) * s * 0.5f;
      break;
    case LocalShape::Kind::Sphere:
      // A sphere stays a sphere under uneven scale by taking the largest factor: radius 0.5 at
      // scale (1, 2, 3) becomes 1.5.
      g.radius = std::abs(shape.radius) * std::max({s.x, s.y, s.z});
      break;
    case LocalShape::Kind::Capsule: {
      g.axis = std::clamp(shape.direction, 0, 2);
      const int o1 = (g.axis + 1) % 3;
      const int o2 = (g.axis + 2) % 3;
      // The radius follows the larger scale of the two axes across the capsule, and the height
      // follows the one along it.
      g.radius = std::abs(shape.radius) * std::max(s[o1], s[o2]);
      // Height includes the caps: height 2 and radius 0.5 leave a half segment of 0.5. A height
      // below the diameter gives 0, a sphere.
      g.halfSegment = std::max(0.0f, std::abs(shape.height) * s[g.axis] * 0.5f - g.radius);
      break;
    }
  }
  return g;
}

// Keeps the sign of the scale, so a mirrored object has its shape's centre mirrored too.
Vector3 ScaledCenter(const LocalShape& shape, const Vector3& scale) { return shape.center * scale; }

Aabb GeomAabb(const Geom& g, const Pose& pose) {
  switch (g.kind) {
    case LocalShape::Kind::Box: {
      const glm::mat3 m = glm::mat3_cast(pose.rotation);
      // Each turned axis adds its absolute share to the extents. Half sizes of 0.5 turned 45
      // degrees about Y reach about 0.707 along X and Z.
      const Vector3 e = glm::abs(m[0]) * g.halfExtents.x + glm::abs(m[1]) * g.halfExtents.y +
                        glm::abs(m[2]) * g.halfExtents.z;
      return {pose.position - e, pose.position + e};
    }
    case LocalShape::Kind::Sphere:
      return {pose.position - Vector3(g.radius), pose.position + Vector3(g.radius)};
    case LocalShape::Kind::Capsule: {
      Vector3 a;
      Vector3 b;
      Segment(g, pose, a, b);
      return {glm::min(a, b) - Vector3(g.radius), glm::max(a, b) + Vector3(g.radius)};
    }
  }
  return {};
}

Vector3 ClosestPoint(const Geom& g, const Pose& pose, const Vector3& point) {
  Vector3 core = pose.position;
  switch (g.kind) {
    case LocalShape::Kind::Box:
      return ClosestOnBox(g.halfExtents, pose, point);
    case LocalShape::Kind::Sphere:
      break;
    case LocalShape::Kind::Capsule: {
      Vector3 a;
      Vector3 b;
      Segment(g, pose, a, b);
      core = ClosestOnSegment(a, b, point);
      break;
    }
  }
  const Vector3 d = point - core;
  const float len = glm::length(d);
  // A point inside is returned as it is, which also covers a zero length before the division.
  return len <= g.radius ? point : core + d * (g.radius / len);
}

bool SphereOverlaps(const Geom& g, const Pose& pose, const Vector3& centre, float radius) {
  const Vector3 p = ClosestPoint(g, pose, centre);
  const Vector3 d = p - centre;
  return glm::dot(d, d) <= radius * radius;
}

bool BoxOverlaps(const Geom& g, const Pose& pose, const Vector3& centre, const Vector3& halfExtents,
                 const Quaternion& rotation) {
  const Pose box{centre, rotation};
  switch (g.kind) {
    case LocalShape::Kind::Box:
      return BoxBox(g.halfExtents, pose, halfExtents, box);
    case LocalShape::Kind::Sphere:
      // The roles are swapped: the sphere's centre is compared with the nearest point of the query
      // box.
      return glm::distance(ClosestOnBox(halfExtents, box, pose.position), pose.position) <= g.radius;
    case LocalShape::Kind::Capsule: {
      Vector3 a;
      Vector3 b;
      Segment(g, pose, a, b);
      return SegmentBoxDistance(a, b, halfExtents, box) <= g.radius;
    }
  }
  return false;
}

namespace {

// Squared distance between segments [p0, p1] and [q0, q1].
float SegmentSegmentDistance2(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1) {
  const Vector3 d1 = p1 - p0;
  const Vector3 d2 = q1 - q0;
  const Vector3 r = p0 - q0;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= 1e-12f && e <= 1e-12f) {
    // Both are points.
  } else if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= 1e-12f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      // Parallel segments have a denominator near zero and many equally close pairs, so s = 0 is
      // taken and t is found from it.
      s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t leaves the segment it is held at that end, and s must be worked out again for the
      // fixed end point.
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const Vector3 d = (p0 + d1 * s) - (q0 + d2 * t);
  return glm::dot(d, d);
}

}  // namespace

bool GeomsOverlap(const Geom& a, const Pose& pa, const Geom& b, const Pose& pb) {
  using Kind = LocalShape::Kind;
  // Boxes come first because BoxOverlaps takes a partner of each kind, then spheres. The argument
  // order can be swapped since overlap is symmetric, and what remains is two capsules.
  if (b.kind == Kind::Box) return BoxOverlaps(a, pa, pb.position, b.halfExtents, pb.rotation);
  if (a.kind == Kind::Box) return BoxOverlaps(b, pb, pa.position, a.halfExtents, pa.rotation);
  if (b.kind == Kind::Sphere) return SphereOverlaps(a, pa, pb.position, b.radius);
  if (a.kind == Kind::Sphere) return SphereOverlaps(b, pb, pa.position, a.radius);
  Vector3 a0;
  Vector3 a1;
  Vector3 b0;
  Vector3 b1;
  Segment(a, pa, a0, a1);
  Segment(b, pb, b0, b1);
  const float reach = a.radius + b.radius;
  // Two capsules overlap when their core segments are no further apart than both radii together;
  // comparing squares saves the root.
  return SegmentSegmentDistance2(a0, a1, b0, b1) <= reach * reach;
}

}  // namespace Engine::detail
