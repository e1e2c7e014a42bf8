// The solver that fetches its bodies and contacts ahead.
#include "engine/physics/Solver.h"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstddef>

namespace Engine::detail {

namespace {

constexpr int kAhead = 4;  // manifolds ahead: a fetch from main memory takes about that many

void PrefetchManifold(const btPersistentManifold* manifold) {
  const auto* bytes = reinterpret_cast<const char*>(manifold);
  for (std::size_t at = 0; at < sizeof(btPersistentManifold); at += 64) __builtin_prefetch(bytes + at);
}

// What making a body's solver body reads of it: pose, velocities, inertia, forces and factors.
void PrefetchBody(const btRigidBody& body) {
  __builtin_prefetch(&body.getWorldTransform().getBasis());
  __builtin_prefetch(&body.getWorldTransform().getOrigin());
  __builtin_prefetch(&body.getLinearVelocity());
  __builtin_prefetch(&body.getAngularVelocity());
  __builtin_prefetch(&body.getInvInertiaTensorWorld());
  __builtin_prefetch(&body.getTotalForce());
  __builtin_prefetch(&body.getTotalTorque());
  __builtin_prefetch(&body.getLinearFactor());
  __builtin_prefetch(&body.getAngularFactor());
}

}  // namespace

void Solver::convertBodies(btCollisionObject** bodies, int count, const btContactSolverInfo& info) {
  for (int i = 0; i < count; ++i)
    if (const btRigidBody* body = btRigidBody::upcast(bodies[i])) PrefetchBody(*body);
  btSequentialImpulseConstraintSolver::convertBodies(bodies, count, info);
}

void Solver::convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) {
  for (int i = 0; i < count && i < kAhead; ++i) PrefetchManifold(manifolds[i]);
  for (int i = 0; i < count; ++i) {
    if (i + kAhead < count) PrefetchManifold(manifolds[i + kAhead]);
    convertContact(manifolds[i], info);
  }
}

}  // namespace Engine::detail
