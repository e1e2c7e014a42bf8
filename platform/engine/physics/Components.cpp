// Colliders, Rigidbody and CharacterController: component state and hooks forwarded to the
// physics world.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/runtime/Time.h"

namespace Engine {
namespace {

// Holds the settings of colliders, rigid bodies and the character controller and passes changes on
// to the physics system through the entry_ of the component. Enabling registers a collider or
// body; disabling or destroying it removes the entry. In between, shape and kinematic changes mark
// the entry dirty, while mass, drag and velocity calls go through Live, which flushes pending work
// before the Bullet body is touched. Reads prefer the physics state and fall back on the transform
// or a stored value. Move is different: it sweeps the controller's capsule itself and writes the
// result to the transform.
std::uint64_t NextColliderSerial() {
  static std::atomic<std::uint64_t> next{1};
  // Relaxed order is enough: the counter has to hand out distinct, rising numbers, and no other
  // memory is published through it.
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Looked up when a component is enabled. Later calls go through entry_->system instead, so they
// reach the system that holds the entry even if the current one has changed.
detail::PhysicsImpl& System() { return PhysicsSystem::Current().impl(); }

// Lets a setter keep its old value when given NaN or infinity. It has to run before std::abs or
// std::max, which would let an infinity through.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// ---- Bounds ----

bool Bounds::Contains(const Vector3& p) const {
  // Both ends are inclusive, so a point exactly on a face counts as contained.
  return glm::all(glm::lessThanEqual(min(), p)) && glm::all(glm::lessThanEqual(p, max()));
}

bool Bounds::Intersects(const Bounds& o) const {
  // Boxes that merely touch intersect: on one axis, [0, 1] and [1, 2] pass because 1 <= 1 holds. A
  // gap on a single axis is enough to fail.
  return glm::all(glm::lessThanEqual(min(), o.max())) && glm::all(glm::lessThanEqual(o.min(), max()));
}

// ---- Collider ----

Collider::Collider() : Component(0, detail::ComponentFamily::Collider), serial_(NextColliderSerial()) {}

Collider::~Collider() {
  // Covers a collider destroyed while it still has an entry; the system would otherwise keep an
  // entry for a component that is gone.
  if (entry_) entry_->system->RemoveCollider(*this);
}

void Collider::OnEnable() { System().AddCollider(*this); }

void Collider::OnDisable() {
  if (entry_) entry_->system->RemoveCollider(*this);
}

void Collider::OnTransformParentChanged() {
  // A new parent can put the collider under a different Rigidbody, or under none, so its owner has
  // to be worked out again.
  if (entry_) entry_->system->MarkDirty(*entry_);
}

void Collider::ShapeChanged() {
  if (entry_) entry_->system->MarkDirty(*entry_);
}

void Collider::SetIsTrigger(bool trigger) {
  // Setting the same value again must not dirty the entry, which would cost a rebuild for nothing.
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  // The owner stored in the entry is good only while the entry is attached and clean. After a
  // change not yet taken up, the hierarchy is searched instead.
  if (entry_ && entry_->attached && !entry_->dirty) return entry_->owner ? entry_->owner->rigidbody : nullptr;
  // Starts at the collider's own object and climbs, so the nearest enabled body wins; disabled
  // ones are passed over and the search goes on above them.
  for (const Transform* t = transform(); t; t = t->parent())
    for (Rigidbody* rb : t->gameObject()->GetComponents<Rigidbody>())
      if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

Bounds Collider::bounds() const {
  // Zero extents at the transform stand for "no shape", so callers get a valid box without
  // checking for a disabled collider first.
  if (!isActiveAndEnabled()) return Bounds{transform()->position(), Vector3(0.0f)};
  detail::Geom geom;
  detail::Pose pose = detail::ShapePoseFromTransform(*this, geom);
  // A clean entry replaces the values from the transform, so the box matches what the simulation
  // holds. With a dirty entry the transform and current shape settings are the fresher source.
  if (entry_ && entry_->attached && !entry_->dirty) {
    geom = entry_->geom;
    pose = entry_->system->WorldPose(*entry_);
  }
  const detail::Aabb box = detail::GeomAabb(geom, pose);
  return Bounds{(box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f};
}

Vector3 Collider::ClosestPoint(const Vector3& position) const {
  detail::Geom geom;
  // Unlike bounds, this has no check for a disabled collider: without an entry the answer comes
  // from the transform and the shape settings.
  detail::Pose pose = detail::ShapePoseFromTransform(*this, geom);
  if (entry_ && entry_->attached && !entry_->dirty) {
    geom = entry_->geom;
    pose = entry_->system->WorldPose(*entry_);
  }
  return detail::ClosestPoint(geom, pose, position);
}

void BoxCollider::SetCenter(const Vector3& c) {
  center_ = c;
  ShapeChanged();
}
void BoxCollider::SetSize(const Vector3& s) {
  size_ = s;
  ShapeChanged();
}
detail::LocalShape BoxCollider::localShape() const {
  detail::LocalShape s;
  s.kind = detail::LocalShape::Kind::Box;
  s.center = center_;
  s.size = size_;
  return s;
}

void SphereCollider::SetCenter(const Vector3& c) {
  center_ = c;
  ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
  // A negative radius is taken by its size, so -2 becomes 2, and a non-finite one leaves the
  // radius as it was.
  radius_ = std::abs(Finite(r, radius_));
  ShapeChanged();
}
detail::LocalShape SphereCollider::localShape() const {
  detail::LocalShape s;
  s.kind = detail::LocalShape::Kind::Sphere;
  s.center = center_;
  s.radius = radius_;
  return s;
}

void CapsuleCollider::SetCenter(const Vector3& c) {
  center_ = c;
  ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
  radius_ = std::abs(Finite(r, radius_));
  ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
  height_ = std::abs(Finite(h, height_));
  ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  // An axis out of range is refused with the old one kept, since direction_ is later used to pick
  // a vector component.
  if (axis < 0 || axis > 2) {
    Debug::LogError("CapsuleCollider::SetDirection: axis must be 0, 1 or 2", this);
    return;
  }
  direction_ = axis;
  ShapeChanged();
}
detail::LocalShape CapsuleCollider::localShape() const {
  detail::LocalShape s;
  s.kind = detail::LocalShape::Kind::Capsule;
  s.center = center_;
  s.radius = radius_;
  s.height = height_;
  s.direction = direction_;
  return s;
}

// ---- Rigidbody ----

namespace {

// Gives the Bullet body with pending changes already taken up, or null when there is no entry or
// no body. The pointer is read after the flush, not before, because the flush may change what the
// entry holds. Fetch it anew in each call and do not store it.
btRigidBody* Live(detail::BodyEntry* entry) {
  if (!entry) return nullptr;
  entry->system->Flush();
  return entry->body.get();
}

}  // namespace

Rigidbody::Rigidbody() : Component(0, detail::ComponentFamily::Rigidbody) {}

Rigidbody::~Rigidbody() {
  if (entry_) entry_->system->RemoveBody(*this);
}

void Rigidbody::OnEnable() { System().AddBody(*this); }

void Rigidbody::OnDisable() {
  if (entry_) entry_->system->RemoveBody(*this);
}

void Rigidbody::OnTransformParentChanged() {
  // Colliders on child objects can belong to this body, so the whole subtree is marked and not
  // just the body's own entry.
  if (entry_) entry_->system->MarkSubtreeDirty(*transform());
}

void Rigidbody::SetMass(float mass) {
  // Zero is refused and not clamped: Bullet takes a mass of zero to mean a static body.
  if (!std::isfinite(mass) || mass <= 0.0f) {
    Debug::LogWarning("Rigidbody::SetMass: mass must be positive and finite", this);
    return;
  }
  mass_ = mass;
  // The new value is stored first, since ApplyBodySettings is given just the entry and not the
  // mass. Without a body the value simply stays in the component.
  if (Live(entry_)) entry_->system->ApplyBodySettings(*entry_);
}

void Rigidbody::SetDrag(float drag) {
  drag_ = std::max(0.0f, Finite(drag, drag_));
  if (Live(entry_)) entry_->system->ApplyBodySettings(*entry_);
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = std::max(0.0f, Finite(drag, angularDrag_));
  if (Live(entry_)) entry_->system->ApplyBodySettings(*entry_);
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  if (btRigidBody* b = Live(entry_)) {
    entry_->system->ApplyBodySettings(*entry_);
    // A sleeping body is not integrated, so one at rest would hang in place after gravity is
    // switched on unless it is woken here.
    b->activate(true);
  }
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  if (entry_) entry_->system->MarkDirty(*entry_);  // re-enters the world with the other filter
}

void Rigidbody::SetSleepThreshold(float threshold) {
  sleepThreshold_ = std::max(0.0f, Finite(threshold, sleepThreshold_));
  if (Live(entry_)) entry_->system->ApplyBodySettings(*entry_);
}

Vector3 Rigidbody::velocity() const {
  if (const btRigidBody* b = Live(entry_)) return detail::FromBt(b->getLinearVelocity());
  // With no body to ask, the value last set while there was none is returned.
  return pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  if (btRigidBody* b = Live(entry_)) {
    // Velocity set on a kinematic body is dropped, not kept as pending.
    if (isKinematic_) return;
    b->setLinearVelocity(detail::ToBt(v));
    // A zero velocity does not wake the body, so stopping one that already sleeps leaves it
    // asleep.
    if (glm::dot(v, v) > 0.0f) b->activate(true);
    return;
  }
  pendingVelocity_ = v;
}

Vector3 Rigidbody::angularVelocity() const {
  if (const btRigidBody* b = Live(entry_)) return detail::FromBt(b->getAngularVelocity());
  return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  if (btRigidBody* b = Live(entry_)) {
    if (isKinematic_) return;
    b->setAngularVelocity(detail::ToBt(w));
    if (glm::dot(w, w) > 0.0f) b->activate(true);
    return;
  }
  pendingAngularVelocity_ = w;
}

Vector3 Rigidbody::worldCenterOfMass() const {
  // Bullet keeps the origin of a body's transform at its centre of mass, so no offset is added
  // here. The game object's own position can differ; position() gets that through BodyFramePose.
  if (const btRigidBody* b = Live(entry_)) return detail::FromBt(b->getWorldTransform().getOrigin());
  return transform()->position();
}

Vector3 Rigidbody::position() const {
  if (Live(entry_)) return entry_->system->BodyFramePose(*entry_).position;
  return transform()->position();
}

Quaternion Rigidbody::rotation() const {
  if (Live(entry_)) return entry_->system->BodyFramePose(*entry_).rotation;
  return transform()->rotation();
}

bool Rigidbody::IsSleeping() const {
  const btRigidBody* b = Live(entry_);
  // False for a missing body and for a kinematic one, whatever Bullet's activation state says.
  return b && !isKinematic_ && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  if (btRigidBody* b = Live(entry_); b && !isKinematic_) b->activate(true);
}

void Rigidbody::Sleep() {
  if (btRigidBody* b = Live(entry_); b && !isKinematic_) {
    // Velocities are cleared first, or the body would carry on with its old motion when something
    // wakes it.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->forceActivationState(ISLAND_SLEEPING);
  }
}

namespace {

// Applies a push through the centre of mass, without spin. The modes differ in whether mass
// counts: for a body of mass 2 and a push of 10, Force gives an acceleration of 5, while
// Acceleration applies a force of 20 and so gives 10. Impulse changes velocity by 5 and
// VelocityChange by 10, both at once.
void PushCentre(btRigidBody& b, const Vector3& force, ForceMode mode, float mass) {
  const btVector3 f = detail::ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      b.applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      b.applyCentralForce(f * mass);
      break;
    case ForceMode::Impulse:
      b.applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      b.setLinearVelocity(b.getLinearVelocity() + f);
      break;
  }
  // Forces on a sleeping body would have no effect, so it is woken in each mode.
  b.activate(true);
}

}  // namespace

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  btRigidBody* b = Live(entry_);
  if (!b || isKinematic_ || !detail::IsFinite(force)) return;
  PushCentre(*b, force, mode, mass_);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  btRigidBody* b = Live(entry_);
  if (!b || isKinematic_ || !detail::IsFinite(torque)) return;
  const btVector3 t = detail::ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(t);
      break;
    case ForceMode::Acceleration: {
      // applyTorque works through the inverse inertia, so multiplying by the inertia first cancels
      // it and leaves the requested angular acceleration.
      const btMatrix3x3 inertia = b->getInvInertiaTensorWorld().inverse();
      b->applyTorque(inertia * t);
      break;
    }
    case ForceMode::Impulse:
      b->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + t);
      break;
  }
  b->activate(true);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
  btRigidBody* b = Live(entry_);
  if (!b || isKinematic_ || !detail::IsFinite(force) || !detail::IsFinite(position)) return;
  // The lever arm is measured from the centre of mass, in world axes. A push at the centre gives a
  // zero arm and therefore no spin.
  const btVector3 rel = detail::ToBt(position) - b->getWorldTransform().getOrigin();
  const btVector3 f = detail::ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      b->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      b->applyForce(f * mass_, rel);
      break;
    case ForceMode::Impulse:
      b->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      // Multiplying by mass makes the centre of mass change speed by exactly f, while the spin
      // still follows from the arm and the inertia.
      b->applyImpulse(f * mass_, rel);
      break;
  }
  b->activate(true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!entry_ || isKinematic_ || !std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
      !detail::IsFinite(centre))
    return;
  // Queued, not applied at once; the mode and values travel with the request, and
  // ApplyExplosionForce works out distance and direction.
  entry_->system->QueueExplosion({entry_, force, centre, radius, upwardsModifier, mode});
}

void Rigidbody::ApplyExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier,
                                    ForceMode mode) {
  btRigidBody* b = entry_ ? entry_->body.get() : nullptr;
  // Checked again because the body can have gone or turned kinematic since the request was made.
  if (!b || isKinematic_) return;
  detail::PhysicsImpl& sys = *entry_->system;
  const Vector3 com = detail::FromBt(b->getWorldTransform().getOrigin());
  float distance = glm::distance(com, centre);
  // Distance is taken to the nearest collider surface, triggers included, so a large body is hit
  // when its edge is in range. A centre inside a shape gives 0 and the full force. A body without
  // shapes keeps the distance to its centre of mass.
  if (!entry_->colliders.empty() || !entry_->triggers.empty()) {
    distance = std::numeric_limits<float>::max();
    auto consider = [&](const detail::ColliderEntry* c) {
      const Vector3 p = detail::ClosestPoint(c->geom, sys.WorldPose(*c), centre);
      distance = std::min(distance, glm::distance(p, centre));
    };
    for (const detail::ColliderEntry* c : entry_->colliders) consider(c);
    for (const detail::ColliderEntry* c : entry_->triggers) consider(c);
  }
  radius = std::abs(radius);
  if (radius > 0.0f && distance > radius) return;
  // Linear falloff: at distance 3 with radius 10 the scale is 0.7, and at the rim it is 0. A
  // radius of zero means no limit and no falloff.
  const float scale = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
  // The modifier lowers the apparent centre for the direction, not for the distance. With the body
  // at (2, 0, 0), the centre at the origin and a modifier of 2, the direction is (2, 2, 0), a push
  // 45 degrees upwards.
  Vector3 direction = com - (centre - Vector3(0.0f, upwardsModifier, 0.0f));
  const float len = glm::length(direction);
  // Straight up is used when the two points coincide, where normalizing would divide by zero.
  direction = len > 1e-6f ? direction / len : Vec3::up;
  const Vector3 push = direction * (force * scale);
  if (detail::IsFinite(push)) PushCentre(*b, push, mode, mass_);
}

// ---- CharacterController ----

void CharacterController::SetRadius(float r) {
  radius_ = std::abs(Finite(r, radius_));
  ShapeChanged();
}
void CharacterController::SetHeight(float h) {
  height_ = std::abs(Finite(h, height_));
  ShapeChanged();
}
void CharacterController::SetCenter(const Vector3& c) {
  center_ = c;
  ShapeChanged();
}

detail::LocalShape CharacterController::localShape() const {
  detail::LocalShape s;
  s.kind = detail::LocalShape::Kind::Capsule;
  s.center = center_;
  s.radius = radius_;
  s.height = height_;
  s.direction = 1;
  return s;
}

namespace {

// Nearest solid hit of a swept shape, ignoring one object and hits moving away from a surface.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ClosestConvexResultCallback(from, to), self_(self), dir_(to - from) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Skips the controller's own object, which the sweep starts inside of, and objects without
    // contact response, so triggers do not stop the capsule.
    if (obj == self_ || (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Surfaces the motion runs along or away from are ignored. Otherwise ground already touched
    // would block walking over it, and a capsule in contact could not leave. Returning the current
    // closest fraction leaves the search unchanged.
    if (n.dot(dir_) >= 0.0f) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const btCollisionObject* self_;
  btVector3 dir_;
};

}  // namespace

CollisionFlags CharacterController::Move(const Vector3& motion) {
  // Cleared before the checks below, so a refused or unswept move reports no contact.
  grounded_ = false;
  flags_ = CollisionFlags::None;
  if (!detail::IsFinite(motion)) return flags_;
  Transform& t = *transform();
  const Vector3 start = t.position();
  detail::ColliderEntry* entry = physicsEntry();
  if (!isActiveAndEnabled() || !entry) {
    // Without a physics entry there is nothing to sweep, so the transform moves by the full
    // motion.
    t.SetPosition(start + motion);
    return flags_;
  }
  detail::PhysicsImpl& sys = *entry->system;
  // Transforms changed since the last sync must reach the world before the sweep, and the entry's
  // shape and pose are read after it.
  sys.SyncTransforms();
  const detail::Geom geom = entry->geom;
  // The sweep moves the capsule's centre, not the object's origin. This offset converts between
  // them and is taken off again before the transform is set.
  const Vector3 centreOffset = entry->pose.position - start;
  const Quaternion rotation = entry->pose.rotation;
  // Bullet's capsule height leaves out the caps, hence twice the half segment. The minimum radius
  // keeps a zero-sized capsule sweepable.
  btCapsuleShape shape(std::max(geom.radius, 1e-3f), 2.0f * geom.halfSegment);
  const float cosSlope = std::cos(glm::radians(slopeLimit_));
  int flags = 0;
  Vector3 position = start + centreOffset;
  Vector3 remaining = motion;
  // Sliding off one surface can run into the next, as in a corner. Motion left after four passes
  // is dropped.
  for (int pass = 0; pass < 4 && glm::length(remaining) > 1e-6f; ++pass) {
    const btTransform from(detail::ToBt(rotation), detail::ToBt(position));
    const btTransform to(detail::ToBt(rotation), detail::ToBt(position + remaining));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), entry->object.get());
    sys.world->convexSweepTest(&shape, from, to, cb);
    if (!cb.hasHit()) {
      position += remaining;
      break;
    }
    const float length = glm::length(remaining);
    // Stops short of the hit by the skin width: for a motion of 1 with a hit at 0.5 and a skin of
    // 0.01, travel is 0.49. Already closer than the skin, the capsule stays put and does not back
    // off.
    const float travel = std::max(0.0f, cb.m_closestHitFraction * length - skinWidth_);
    position += remaining * (travel / length);
    const Vector3 normal = glm::normalize(detail::FromBt(cb.m_hitNormalWorld));
    // A surface is ground when its normal is within the slope limit of straight up. At 45 degrees
    // cosSlope is about 0.707, so a floor tilted by 30 (normal.y 0.866) is Below and one tilted by
    // 60 (0.5) is Sides.
    if (normal.y >= cosSlope) {
      flags |= static_cast<int>(CollisionFlags::Below);
    } else if (normal.y < -0.5f) {
      flags |= static_cast<int>(CollisionFlags::Above);
    } else {
      flags |= static_cast<int>(CollisionFlags::Sides);
    }
    remaining *= (length - travel) / length;
    // Removing the part along the normal leaves the slide along the surface; a head-on hit leaves
    // nothing and ends the loop.
    remaining -= normal * glm::dot(remaining, normal);
  }
  t.SetPosition(position - centreOffset);
  flags_ = static_cast<CollisionFlags>(flags);
  grounded_ = (flags & static_cast<int>(CollisionFlags::Below)) != 0;
  // Measured from the distance really covered, so walls reduce it: 0.1 in 0.02 seconds gives 5. A
  // zero time step gives zero velocity and no division.
  velocity_ = Time::deltaTime() > 0.0f ? (t.position() - start) / Time::deltaTime() : Vector3(0.0f);
  return flags_;
}

}  // namespace Engine
