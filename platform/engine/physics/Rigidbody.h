// Rigidbody: puts its object (with the colliders on it and its descendants) under the control
// of the physics simulation.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace Engine {

namespace detail {
struct BodyEntry;
struct PhysicsImpl;
}

enum class ForceMode {
  Force,           // newtons, over the next fixed step (mass matters)
  Acceleration,    // like Force but mass is ignored
  Impulse,         // newton-seconds, at once (mass matters)
  VelocityChange,  // at once, mass is ignored
};

// A simulated body. Owned by its game object; the physics subsystem owns the simulated body
// and writes its pose back to the transform after every fixed step. Colliders on the object
// and its descendants form the body's shape; removing the body leaves them static. Properties
// may be set at any time, before or after the body enters the simulation. The centre of mass
// is the volume-weighted centre of the colliders (the object's origin when there are none).
class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);
  // Linear and angular drag: velocity shrinks by a factor 1 / (1 + drag * dt) per step.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  // A kinematic body follows its transform and pushes dynamic bodies; forces do not move it.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  // Mass-normalised kinetic energy (0.5 v^2, also applied to angular speed) below which the
  // body may fall asleep after resting a while.
  float sleepThreshold() const { return sleepThreshold_; }
  void SetSleepThreshold(float threshold);

  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(const Vector3& w);
  // World centre of mass.
  Vector3 worldCenterOfMass() const;
  Vector3 position() const;
  Quaternion rotation() const;

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  // Force at a world point: the central force plus the torque about the centre of mass.
  void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
  // Pushes the body away from an explosion, applied at the centre of mass as AddForce(mode):
  //   direction = normalize(centreOfMass - (centre - (0, upwardsModifier, 0)))  (up when zero)
  //   distance  = distance from `centre` to the closest point of the body's colliders
  //               (to the centre of mass when it has none); 0 when inside
  //   magnitude = force * (1 - distance / radius), or `force` when radius is 0
  // Nothing happens when distance > radius (radius > 0). Kinematic bodies are not moved.
  void AddExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

 private:
  friend struct detail::PhysicsImpl;
  // AddExplosionForce on the built body (queued explosions are applied through this).
  void ApplyExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier, ForceMode mode);
  detail::BodyEntry* entry_ = nullptr;  // owned by the subsystem while enabled
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  float sleepThreshold_ = 0.005f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  // Kept while the body is outside the simulation (disabled), applied when it enters.
  Vector3 pendingVelocity_{0.0f};
  Vector3 pendingAngularVelocity_{0.0f};
};

}  // namespace Engine
