// Physics queries (rays, overlaps) and contact data handed to OnCollisionEnter.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

class GameObject;
class Transform;

struct RaycastHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  Transform* transform = nullptr;    // the collider's transform
  Rigidbody* rigidbody = nullptr;    // the collider's body, or null
};

struct ContactPoint {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};  // pointing from the other collider towards this one
  float separation = 0.0f;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter receives: the other side of the contact. Valid during the call only.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  // Velocity of the other side relative to this one, just before the step that made contact.
  Vector3 relativeVelocity{0.0f};
  std::vector<ContactPoint> contacts;
};

// Queries against the physics world of the running runtime. Every query first brings the world
// up to date with colliders created, changed, moved or destroyed since the last step. Triggers
// are hit. Results with several colliders come sorted by collider creation order
// (Collider::serial()); RaycastAll by distance, ties by creation order.
class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static Vector3 gravity();
  static void SetGravity(const Vector3& g);

  // The nearest hit along the ray within maxDistance. A zero direction hits nothing.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                      std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers);
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                      std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers);
  // Every collider along the ray (one hit each, its nearest), nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = kInfinity,
                                            std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers);
  // The first collider hit by a sphere swept along the ray (not counting ones it starts in).
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance = kInfinity, std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers);

  // Colliders touching or inside the sphere / box.
  static std::vector<Collider*> OverlapSphere(const Vector3& centre, float radius,
                                              std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers);
  static std::vector<Collider*> OverlapBox(const Vector3& centre, const Vector3& halfExtents,
                                           const Quaternion& orientation = IdentityRotation(),
                                           std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers);
  static bool CheckSphere(const Vector3& centre, float radius,
                          std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers);

  // Applies pending transform changes to the physics world now (queries do it themselves).
  static void SyncTransforms();

  // The layer collision matrix of the running world. Colliders on two layers that ignore each
  // other never touch: no contacts, no trigger events; queries still find both. Every pair of
  // layers collides until told otherwise. A body's solid colliders pair by the layer of the
  // body's own object, a collider without a body (or a trigger) by its own object's layer.
  // Layer indices outside 0..31 are refused with an error.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
};

}  // namespace Engine
