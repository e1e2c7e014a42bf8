// Colliders: the shapes of the physics world. Without a Rigidbody on the object or an ancestor
// they are static; otherwise they are part of that body's compound shape.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace Engine {

class Rigidbody;

namespace detail {
struct ColliderEntry;
struct PhysicsImpl;

// A collider's shape in its object's local space, before scaling.
struct LocalShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vector3 center{0.0f};
  Vector3 size{1.0f};  // box
  float radius = 0.5f;  // sphere, capsule
  float height = 2.0f;  // capsule, caps included
  int direction = 1;    // capsule axis
};
}  // namespace detail

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center{0.0f};
  Vector3 extents{0.0f};  // half the size
  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  bool Contains(const Vector3& p) const;
  bool Intersects(const Bounds& other) const;
};

// Base of the shape components. Owned by its game object; the physics subsystem keeps the
// matching world object in step with the component (shape, pose, owner body). The transform's
// lossy scale scales the shape. Shape setters take effect before the next step or query.
class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // The body this collider belongs to (on its object or the nearest ancestor), or null.
  Rigidbody* attachedRigidbody() const;
  // World-space bounding box of the shape; empty (at the transform) when disabled.
  Bounds bounds() const;
  // Point of the shape closest to `position` (the position itself when inside).
  Vector3 ClosestPoint(const Vector3& position) const;
  // Creation order; queries return colliders sorted by it.
  std::uint64_t serial() const { return serial_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

  virtual detail::LocalShape localShape() const = 0;

 protected:
  Collider();
  void ShapeChanged();
  detail::ColliderEntry* physicsEntry() const { return entry_; }

 private:
  friend struct detail::PhysicsImpl;
  detail::ColliderEntry* entry_ = nullptr;  // owned by the subsystem while enabled
  std::uint64_t serial_;
  bool isTrigger_ = false;
};

class BoxCollider final : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  const Vector3& size() const { return size_; }
  void SetSize(const Vector3& s);
  detail::LocalShape localShape() const override;

 private:
  Vector3 center_{0.0f};
  Vector3 size_{1.0f};
};

class SphereCollider final : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  float radius() const { return radius_; }
  void SetRadius(float r);
  detail::LocalShape localShape() const override;

 private:
  Vector3 center_{0.0f};
  float radius_ = 0.5f;
};

// A capsule along one local axis (direction 0 = X, 1 = Y, 2 = Z); height includes both caps.
class CapsuleCollider final : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }
  void SetHeight(float h);
  int direction() const { return direction_; }
  void SetDirection(int axis);
  detail::LocalShape localShape() const override;

 private:
  Vector3 center_{0.0f};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace Engine
