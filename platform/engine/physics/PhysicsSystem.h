// PhysicsSystem: the runtime's physics world (a runtime subsystem). It owns the simulated
// world, steps it once per fixed step and delivers contact callbacks after each step.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/math/Math.h"
#include "engine/runtime/Runtime.h"

namespace Engine {

class Collider;
class Rigidbody;

namespace detail {
struct PhysicsImpl;
}

// Created on first use by Runtime::Subsystem<PhysicsSystem>() (colliders and bodies do this
// when enabled) and destroyed after every scene object. Main thread only. Components reach it
// through their enable/disable hooks; game code uses the Physics facade instead.
class PhysicsSystem final : public RuntimeSubsystem {
 public:
  explicit PhysicsSystem(Runtime& runtime);
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  // The subsystem of the running runtime (created when missing).
  static PhysicsSystem& Current();

  // One fixed step of `dt` seconds: pending changes, simulation, pose write-back, callbacks.
  void Step(float dt);
  // Brings the world up to date with component and transform changes.
  void Sync();
  // Readies memory for `count` bodies made at once later (a blast turning thousands of static
  // colliders into bodies in one frame): see ReserveHeap. Call it while loading.
  static void ReserveBodies(std::size_t count);

  // Wall-clock seconds spent inside the simulation library's own steps so far: the plain
  // physics cost, against which the engine's overhead is measured.
  double simulationSeconds() const { return simulationSeconds_; }

  Vector3 gravity() const;
  void SetGravity(const Vector3& g);

  detail::PhysicsImpl& impl() { return *impl_; }

 private:
  Runtime& runtime_;
  std::unique_ptr<detail::PhysicsImpl> impl_;
  int handler_ = 0;
  double simulationSeconds_ = 0.0;
};

}  // namespace Engine
