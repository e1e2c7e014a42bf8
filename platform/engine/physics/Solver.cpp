// The solver that fetches its bodies and contacts ahead.
#include "engine/physics/Solver.h"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstddef>
#include <cstdint>

namespace Engine::detail {

namespace {

// Manifolds ahead: a manifold's bodies and point count are fetched eight places ahead, and its
// points four places ahead, once the count says how many there are. Most manifolds of a pile are
// empty (boxes near but apart); their points are never read.
constexpr int kAheadTail = 8;
constexpr int kAheadPoints = 4;

void PrefetchTail(const btPersistentManifold* manifold) {
  // The two bodies, the point count and the two thresholds lie just before the companion ids;
  // the index in the dispatcher's list ends the manifold.
  const auto* ids = reinterpret_cast<const char*>(&manifold->m_companionIdA);
  __builtin_prefetch(ids - (2 * sizeof(btCollisionObject*) + sizeof(int) + 2 * sizeof(btScalar)));
  __builtin_prefetch(&manifold->m_index1a);
}

void PrefetchPoints(const btPersistentManifold* manifold) {
  const int count = manifold->getNumContacts();
  if (count == 0) return;
  const auto first = reinterpret_cast<std::uintptr_t>(&manifold->getContactPoint(0)) & ~std::uintptr_t{63};
  const auto end = reinterpret_cast<std::uintptr_t>(&manifold->getContactPoint(count - 1)) + sizeof(btManifoldPoint);
  for (std::uintptr_t at = first; at < end; at += 64) __builtin_prefetch(reinterpret_cast<const void*>(at));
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
  for (int i = 0; i < count && i < kAheadTail; ++i) PrefetchTail(manifolds[i]);
  for (int i = 0; i < count && i < kAheadPoints; ++i) PrefetchPoints(manifolds[i]);
  for (int i = 0; i < count; ++i) {
    if (i + kAheadTail < count) PrefetchTail(manifolds[i + kAheadTail]);
    if (i + kAheadPoints < count) PrefetchPoints(manifolds[i + kAheadPoints]);
    convertContact(manifolds[i], info);
  }
}

}  // namespace Engine::detail
