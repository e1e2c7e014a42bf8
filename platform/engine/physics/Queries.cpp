// Physics queries: rays and sweeps through Bullet, overlaps through the static grid (static
// colliders) and the body list (moving ones) with exact shape tests.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"

namespace Engine {
namespace detail {
namespace {

// Longest ray handed to Bullet; "infinite" rays are cut here.
constexpr float kMaxRay = 1.0e5f;

// Collects ray hits filtered per collider (compound children included) by layer mask.
struct RayCallback final : btCollisionWorld::RayResultCallback {
  // With `all` set, one nearest hit per collider is gathered. Otherwise `hits` holds at most one
  // entry, the closest so far. One instance is passed to two worlds in turn, so its state has to
  // carry over from the first ray test to the second.
  RayCallback(const PhysicsImpl& sys, std::uint32_t mask, bool all) : sys_(sys), mask_(mask), all_(all) {}

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound shape Bullet passes the child index in m_triangleIndex. Without shape info,
    // -1 tells ColliderOf that no child was named.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = sys_.ColliderOf(r.m_collisionObject, child);
    // Returning the unchanged fraction leaves the ray at its current length, so a filtered
    // collider does not hide what lies behind it.
    if (!c || !sys_.Accepts(*c, mask_)) return m_closestHitFraction;
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    const Hit hit{c, r.m_hitFraction, FromBt(n)};
    if (all_) {
      // A collider can be reported more than once. Hits at fractions 0.6 and then 0.4 leave a
      // single entry at 0.4.
      auto same = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.collider == c; });
      if (same == hits.end())
        hits.push_back(hit);
      else if (hit.fraction < same->fraction)
        *same = hit;
      m_collisionObject = r.m_collisionObject;
      // The closest fraction is never lowered in this mode, because Bullet uses it to cut the ray
      // and would then drop the colliders further away.
      return m_closestHitFraction;
    }
    // m_closestHitFraction starts at 1, so the empty() test is what admits a hit exactly at the
    // end of the ray.
    if (r.m_hitFraction < m_closestHitFraction || hits.empty()) {
      hits.assign(1, hit);
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
    }
    return m_closestHitFraction;
  }

  struct Hit {
    Collider* collider;
    float fraction;
    Vector3 normal;
  };
  std::vector<Hit> hits;

 private:
  const PhysicsImpl& sys_;
  std::uint32_t mask_;
  bool all_;
};

struct SphereSweepCallback final : btCollisionWorld::ConvexResultCallback {
  SphereSweepCallback(const PhysicsImpl& sys, std::uint32_t mask) : sys_(sys), mask_(mask) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // Returning the fraction unchanged lets the sweep go on to colliders further along.
    if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;  // started inside it
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = sys_.ColliderOf(r.m_hitCollisionObject, child);
    if (!c || !sys_.Accepts(*c, mask_)) return m_closestHitFraction;
    // As with rays, the `!collider` test lets in a first hit at fraction 1. Fraction, collider,
    // point and normal change together, so they always describe the same contact.
    if (r.m_hitFraction < m_closestHitFraction || !collider) {
      m_closestHitFraction = r.m_hitFraction;
      collider = c;
      point = FromBt(r.m_hitPointLocal);
      normal = FromBt(normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
    }
    return m_closestHitFraction;
  }
  Collider* collider = nullptr;
  Vector3 point{0.0f};
  Vector3 normal{0.0f};

 private:
  const PhysicsImpl& sys_;
  std::uint32_t mask_;
};

// `c` must not be null. A zero normal is passed through as it is, since normalizing it would
// divide by zero.
RaycastHit MakeHit(Collider* c, const Vector3& point, const Vector3& normal, float distance) {
  RaycastHit hit;
  hit.point = point;
  hit.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : normal;
  hit.distance = distance;
  hit.collider = c;
  hit.transform = c->transform();
  hit.rigidbody = c->attachedRigidbody();
  return hit;
}

// An infinite maxDistance passes and is cut to kMaxRay by the callers. The squared length is
// tested, so a direction so short that its square underflows to zero is refused like a zero one.
bool ValidRay(const Vector3& origin, const Vector3& direction, float maxDistance) {
  return detail::IsFinite(origin) && detail::IsFinite(direction) && glm::dot(direction, direction) > 0.0f &&
         !std::isnan(maxDistance) && maxDistance > 0.0f;
}

}  // namespace

// A non-null `all` selects collecting mode: hits are appended to it and `hit` is ignored. With
// both pointers null only the yes or no answer is produced. On false neither output is touched.
bool PhysicsImpl::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t mask,
                          RaycastHit* hit, std::vector<RaycastHit>* all) {
  if (!ValidRay(origin, direction, maxDistance)) return false;
  SyncTransforms();
  const Vector3 dir = glm::normalize(direction);
  const float length = std::min(maxDistance, kMaxRay);
  const Vector3 to = origin + dir * length;
  RayCallback cb(*this, mask, all != nullptr);
  world->rayTest(ToBt(origin), ToBt(to), cb);
  // The same callback continues here, so the results of both worlds merge. In closest mode this
  // pass can replace the first world's hit only with a nearer one.
  quietWorld->rayTest(ToBt(origin), ToBt(to), cb);
  if (cb.hits.empty()) return false;
  if (all) {
    // Equal fractions are ordered by serial, so the result does not depend on the order in which
    // Bullet reported the hits.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RayCallback::Hit& a, const RayCallback::Hit& b) {
      return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->serial() < b.collider->serial();
    });
    // Fractions are relative to the cut length, not to maxDistance: an infinite ray has length
    // 100000, so fraction 0.001 gives a distance of 100.
    for (const auto& h : cb.hits) all->push_back(MakeHit(h.collider, origin + dir * (length * h.fraction), h.normal, length * h.fraction));
    return true;
  }
  const auto& h = cb.hits.front();
  if (hit) *hit = MakeHit(h.collider, origin + dir * (length * h.fraction), h.normal, length * h.fraction);
  return true;
}

// The reported distance is how far the sphere's centre travels, not how far away the contact point
// is. A sphere of radius 1 swept at a wall 10 units ahead reports about 9. `hit` is written only
// on success.
bool PhysicsImpl::SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                             std::uint32_t mask, RaycastHit& hit) {
  if (!ValidRay(origin, direction, maxDistance) || !std::isfinite(radius) || radius <= 0.0f) return false;
  SyncTransforms();
  const Vector3 dir = glm::normalize(direction);
  const float length = std::min(maxDistance, kMaxRay);
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
  SphereSweepCallback cb(*this, mask);
  world->convexSweepTest(&sphere, from, to, cb);
  quietWorld->convexSweepTest(&sphere, from, to, cb);
  if (!cb.collider) return false;
  hit = MakeHit(cb.collider, cb.point, cb.normal, length * cb.m_closestHitFraction);
  return true;
}

// `test` receives a shape and its world pose and decides the exact overlap; `box` must enclose the
// whole query volume, because anything outside it is discarded before `test` runs.
template <class Test>
std::vector<Collider*> PhysicsImpl::Overlap(const Aabb& box, std::uint32_t mask, Test&& test) {
  SyncTransforms();
  std::vector<const ColliderEntry*> found;
  // Static colliders use their stored box and pose. A slot may be empty, hence the null check. No
  // later step removes repeats, so each entry must be offered once.
  grid.Query(box, [&](std::uint32_t slot) {
    const ColliderEntry* e = colliders[slot].get();
    if (e && e->aabb.Overlaps(box) && test(e->geom, e->pose) && Accepts(*e->collider, mask)) found.push_back(e);
  });
  for (const auto& bp : bodies) {
    const BodyEntry* b = bp.get();
    if (!b || !b->body) continue;
    const btBroadphaseProxy* proxy = b->body->getBroadphaseHandle();
    // A body without a broadphase proxy has no box to reject it by, so it counts as near and its
    // colliders are tested one by one.
    const bool near = !proxy || Aabb{FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax)}.Overlaps(box);
    auto consider = [&](const ColliderEntry* c) {
      if (!Accepts(*c->collider, mask)) return;
      // Colliders on bodies move, so the pose is worked out at query time and the box is built
      // from it.
      const Pose pose = WorldPose(*c);
      if (GeomAabb(c->geom, pose).Overlaps(box) && test(c->geom, pose)) found.push_back(c);
    };
    if (near)
      for (const ColliderEntry* c : b->colliders) consider(c);
    // Triggers are tested even when the body's box misses the query; that box rules out only the
    // `colliders` list.
    for (const ColliderEntry* c : b->triggers) consider(c);
  }
  // Sorting by serial makes the result independent of grid and body order.
  std::sort(found.begin(), found.end(), [](const ColliderEntry* a, const ColliderEntry* b) { return a->serial < b->serial; });
  std::vector<Collider*> out;
  out.reserve(found.size());
  for (const ColliderEntry* e : found) out.push_back(e->collider);
  return out;
}

}  // namespace detail

// ---- facade ----

namespace {
// Looked up on every call, so no reference is kept beyond the life of the runtime.
detail::PhysicsImpl& Impl() { return PhysicsSystem::Current().impl(); }
}  // namespace

Vector3 Physics::gravity() { return PhysicsSystem::Current().gravity(); }
void Physics::SetGravity(const Vector3& g) {
  // A non-finite vector is ignored without a message and the previous gravity stays.
  if (detail::IsFinite(g)) PhysicsSystem::Current().SetGravity(g);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask) {
  return Impl().Raycast(origin, direction, maxDistance, layerMask, &hit, nullptr);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t layerMask) {
  return Impl().Raycast(origin, direction, maxDistance, layerMask, nullptr, nullptr);
}

// Hits come nearest first, one per collider; a miss or an invalid ray gives an empty vector.
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            std::uint32_t layerMask) {
  std::vector<RaycastHit> hits;
  Impl().Raycast(origin, direction, maxDistance, layerMask, nullptr, &hits);
  return hits;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, std::uint32_t layerMask) {
  return Impl().SphereCast(origin, radius, direction, maxDistance, layerMask, hit);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& centre, float radius, std::uint32_t layerMask) {
  // Radius 0 is allowed and makes the box a single point.
  if (!detail::IsFinite(centre) || !std::isfinite(radius) || radius < 0.0f) return {};
  const detail::Aabb box{centre - Vector3(radius), centre + Vector3(radius)};
  return Impl().Overlap(box, layerMask, [&](const detail::Geom& g, const detail::Pose& p) {
    return detail::SphereOverlaps(g, p, centre, radius);
  });
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& centre, const Vector3& halfExtents,
                                           const Quaternion& orientation, std::uint32_t layerMask) {
  if (!detail::IsFinite(centre) || !detail::IsFinite(halfExtents)) return {};
  // The sign of an extent is dropped, so (-1, 2, 3) describes the same box as (1, 2, 3).
  const Vector3 half = glm::abs(halfExtents);
  const Quaternion rot = glm::normalize(orientation);
  // This shape serves only to get the axis-aligned bounds of the rotated box. Half extents of 1
  // turned 45 degrees about Y need bounds of about 1.414 in X and Z.
  const detail::Geom query{detail::LocalShape::Kind::Box, half, 0.0f, 0.0f, 1};
  const detail::Aabb box = detail::GeomAabb(query, detail::Pose{centre, rot});
  return Impl().Overlap(box, layerMask, [&](const detail::Geom& g, const detail::Pose& p) {
    return detail::BoxOverlaps(g, p, centre, half, rot);
  });
}

bool Physics::CheckSphere(const Vector3& centre, float radius, std::uint32_t layerMask) {
  // Builds the full overlap list, so it costs as much as OverlapSphere. Invalid input gives false.
  return !OverlapSphere(centre, radius, layerMask).empty();
}

void Physics::SyncTransforms() { PhysicsSystem::Current().Sync(); }

namespace {
// Logs an error when either number is out of range, so callers can simply skip their work.
bool ValidLayers(int layer1, int layer2) {
  auto valid = [](int layer) { return layer >= 0 && layer < LayerMask::kLayerCount; };
  if (valid(layer1) && valid(layer2)) return true;
  Debug::LogError("Physics: layer numbers must be between 0 and 31 (got " + std::to_string(layer1) + " and " +
                  std::to_string(layer2) + ")");
  return false;
}
}  // namespace

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  // The stored setting is whether the layers collide, the opposite of `ignore`, so it is inverted
  // here and again when read back.
  if (ValidLayers(layer1, layer2)) PhysicsSystem::Current().impl().SetLayerCollision(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  // Invalid layers give false, the same answer as for a pair that collides, and never reach
  // LayersCollide.
  return ValidLayers(layer1, layer2) && !PhysicsSystem::Current().impl().LayersCollide(layer1, layer2);
}

}  // namespace Engine
