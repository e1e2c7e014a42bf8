// Solver: Bullet's sequential impulse solver, with the memory its setup passes read fetched
// ahead of them. Physics sources only (sees Bullet).
#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace Engine::detail {

// Before each solve the solver reads every body of the group, then every manifold (to make the
// rows of its points). Bodies and manifolds lie far apart in memory and are asked for one after
// the other, each waiting for its own reads. Here the bodies' fields are all asked for at once
// before Bullet's pass over them (they fit the processor's cache), and each manifold's bodies
// and point count, then the points it holds, a few places ahead of the one being made into rows.
// The same passes then run on the same data, in the same order, as Bullet's own.
class Solver final : public btSequentialImpulseConstraintSolver {
 protected:
  void convertBodies(btCollisionObject** bodies, int count, const btContactSolverInfo& info) override;
  void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;
};

}  // namespace Engine::detail
