// Transform: position, rotation and scale of a game object, relative to its parent.
// Every game object has exactly one; it cannot be removed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace Engine {

enum class Space { World = 0, Self = 1 };

class Transform final : public Component {
 public:
  // Local pose, relative to the parent (or the world for a root).
  const Vector3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Touch();
  }
  const Quaternion& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(q);
    Touch();
  }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Touch();
  }
  Vector3 localEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Euler(degrees)); }

  // Grows whenever the world pose of this transform may have changed: its own local pose, an
  // ancestor's, or its parent. Observers (physics, rendering) compare it with the value they
  // last saw instead of polling the pose.
  std::uint64_t changeCount() const { return changeCount_; }

  // World pose.
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 eulerAngles() const { return EulerAngles(rotation()); }
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Euler(degrees)); }
  // World scale, ignoring the skew that rotated, non-uniformly scaled parents introduce.
  Vector3 lossyScale() const;
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

  Vector3 forward() const { return rotation() * Vec3::forward; }
  Vector3 right() const { return rotation() * Vec3::right; }
  Vector3 up() const { return rotation() * Vec3::up; }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  // Directions are rotated only; vectors are also scaled.
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const { return glm::inverse(rotation()) * world; }
  Vector3 TransformVector(const Vector3& local) const;
  Vector3 InverseTransformVector(const Vector3& world) const;

  // Turns the forward axis towards `point`, with up as close to `worldUp` as possible.
  void LookAt(const Vector3& point, const Vector3& worldUp = Vec3::up);
  void LookAt(const Transform& target, const Vector3& worldUp = Vec3::up) { LookAt(target.position(), worldUp); }
  // Rotates by Euler angles about the object's own axes (Self) or the world's.
  void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
  void Translate(const Vector3& offset, Space relativeTo = Space::Self);

  // Hierarchy.
  Transform* parent() const { return parent_; }
  Transform* root();
  // Re-parents; with `worldPositionStays` the world pose is kept, otherwise the local one.
  // A null parent moves the object to the root of its scene. Parenting under itself or one of
  // its own descendants is refused with an error.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Finds a descendant by name or by a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  void DetachChildren();

 // Made by GameObject only; AddComponent refuses a second Transform.
  Transform() : Component(0) {}

 private:
  friend class GameObject;
  friend class World;

  Vector3 localPosition_{0.0f};
  Quaternion localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 localScale_{1.0f};
  void Touch();

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::uint64_t changeCount_ = 0;
  // The world pose below a parent as of change `cachedAt_`: worked out once per change rather
  // than up the whole chain of parents at each ask (a blast asks thousands of cubes, some twice).
  mutable std::uint64_t cachedAt_ = ~std::uint64_t{0};
  mutable Vector3 cachedPosition_{0.0f};
  mutable Quaternion cachedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  void RefreshCache() const;
  // Drops the cached world poses of this subtree (its parent changed without a Touch).
  void ForgetCache();
  bool watched_ = false;   // its changes are reported to the world's watcher (World::WatchTransform)
  bool reported_ = false;  // in the world's changed list since the watcher last took it
};

}  // namespace Engine
