// Transform: world/local conversions and hierarchy changes.
#include "engine/core/Transform.h"

#include <algorithm>
#include <stdexcept>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/World.h"

namespace Engine {
namespace {

// Keeps each pose relative to the parent and derives world values by going up the chain of
// parents. Changes to the local pose end in Touch, which raises the change counter of the whole
// subtree; position() and rotation() compare that counter with cachedAt_ and rebuild the cached
// world pose only when the two differ. World setters first convert into the parent's space, then
// write the local fields. Re-parenting is handed to World.
Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
  Matrix4x4 m = glm::mat4_cast(r);
  // Scaling the columns of the rotation gives rotation times scale, so a point is scaled first,
  // then rotated, then moved.
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vector4(t, 1.0f);
  return m;
}

}  // namespace

// Needs a parent; position() and rotation() return the local value for a root before they get
// here.
void Transform::RefreshCache() const {
  cachedPosition_ = parent_->TransformPoint(localPosition_);
  cachedRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  cachedAt_ = changeCount_;
}

void Transform::ForgetCache() {
  // The counter climbs from 0, so the all-ones value does not match it and the next read
  // recomputes.
  cachedAt_ = ~std::uint64_t{0};
  for (Transform* child : children_) child->ForgetCache();
}

Vector3 Transform::position() const {
  if (!parent_) return localPosition_;
  if (cachedAt_ != changeCount_) RefreshCache();
  return cachedPosition_;
}

void Transform::SetPosition(const Vector3& p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Quaternion Transform::rotation() const {
  if (!parent_) return localRotation_;
  if (cachedAt_ != changeCount_) RefreshCache();
  return cachedRotation_;
}

// World rotation is parent times local, so the parent's inverse goes on the left to get the local
// one.
void Transform::SetRotation(const Quaternion& q) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::Touch() {
  ++changeCount_;
  // reported_ keeps a watched transform from being reported again while it is still in the world's
  // changed list.
  if (watched_ && !reported_) gameObject()->world_.ReportChange(*this);
  // The children's world poses depend on this one, so their caches must go stale too; the cost
  // grows with the subtree.
  for (Transform* child : children_) child->Touch();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  // Both at once: one change for observers and the children, one walk up the parents each.
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  Touch();
}

Matrix4x4 Transform::localToWorldMatrix() const {
  const Matrix4x4 local = TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

// Points go through each level's translation, rotation and scale in turn (the same as the
// matrices, without building or inverting a 4 x 4 per call).
Vector3 Transform::TransformPoint(const Vector3& local) const {
  // Scale, rotate, translate: with scale 2, a quarter turn about z and position (0,0,5), local
  // (1,0,0) becomes (2,0,0), (0,2,0), then (0,2,5).
  const Vector3 inParent = localPosition_ + localRotation_ * (localScale_ * local);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  // The recursion reaches the root first, so each level undoes its own pose on a point already in
  // its parent's space, in reverse order: translation, rotation, scale.
  const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  return (glm::inverse(localRotation_) * (inParent - localPosition_)) / localScale_;
}

Vector3 Transform::TransformVector(const Vector3& local) const {
  // A w of 0 leaves the translation column out, so only rotation and scale act.
  return Vector3(localToWorldMatrix() * Vector4(local, 0.0f));
}

Vector3 Transform::InverseTransformVector(const Vector3& world) const {
  return Vector3(worldToLocalMatrix() * Vector4(world, 0.0f));
}

void Transform::LookAt(const Vector3& point, const Vector3& worldUp) {
  const Vector3 direction = point - position();
  // A point at the transform's own position gives no direction, so the rotation stays as it is.
  if (glm::length(direction) < 1e-12f) return;
  SetRotation(LookRotation(direction, worldUp));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
  const Quaternion delta = Euler(eulerDegrees);
  if (relativeTo == Space::Self) {
    // On the right the delta turns about the object's own axes; on the left, as below, about the
    // world's.
    SetLocalRotation(localRotation_ * delta);
  } else {
    SetRotation(delta * rotation());
  }
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
  const Quaternion delta = AngleAxis(degrees, axis);
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * delta);
  } else {
    SetRotation(delta * rotation());
  }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  const Quaternion delta = AngleAxis(degrees, axis);
  // The offset from the pivot is turned and added back, and the object turns by the same delta, so
  // it keeps facing the pivot the same way.
  SetPositionAndRotation(point + delta * (position() - point), delta * rotation());
}

void Transform::Translate(const Vector3& offset, Space relativeTo) {
  // TransformDirection only rotates, so a Self offset keeps its length whatever the scale.
  SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  gameObject()->world_.SetParent(*this, newParent, worldPositionStays);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) throw std::out_of_range("Transform child index out of bounds");
  return children_[static_cast<std::size_t>(index)];
}

// Each name is matched against direct children only, and the first match is taken without going
// back: if two children are called "arm", "arm/hand" looks only under the first. An empty path
// gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const Transform* child : current->children_) {
      if (child->gameObject()->name() == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return current == this ? nullptr : const_cast<Transform*>(current);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

// Changes only the order among siblings, not a pose, so no Touch is needed.
void Transform::SetAsLastSibling() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  siblings.push_back(this);
}

void Transform::DetachChildren() {
  // Walks a copy, because re-parenting a child alters children_ during the loop.
  const auto children = children_;
  for (Transform* child : children) child->SetParent(nullptr, true);
}

}  // namespace Engine
