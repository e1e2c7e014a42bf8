// Box-box contact algorithm that spares Bullet's full box test for pairs of boxes that are
// clearly apart and had no contact: most pairs of a cloud of flying cubes. Physics sources only.
#pragma once

#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <LinearMath/btTransform.h>

namespace Engine::detail {

// Bullet's box-box algorithm, answering "nothing" straight away when the manifold it owns was
// empty after its last test and a face of one box separates the two by more than a rounding
// margin. Bullet's test would then find no contact either, and refreshing an empty manifold does
// nothing: the step's results are the same to the bit.
class BoxBoxAlgorithm final : public btBoxBoxCollisionAlgorithm {
 public:
  BoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                  const btCollisionObjectWrapper* body1);

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;

  // Whether dispatching the pair would do nothing because it is a pair of boxes with this
  // algorithm that are clearly apart with nothing in the manifold (processCollision would return
  // at once; Bullet's near callback would skip it or call processCollision). Asked of the pair
  // and its objects alone: whether the manifold was empty is the mark Remember left on the pair.
  static bool StaysApart(const btBroadphasePair& pair);
  // Marks a pair just dispatched with whether its algorithm is one of these and its manifold
  // was left empty. Every dispatch of a pair must be followed by this, or by Forget.
  static void Remember(btBroadphasePair& pair);
  // Takes the mark away: the pair is then dispatched, whatever its manifold holds.
  static void Forget(btBroadphasePair& pair) { pair.m_internalInfo1 = nullptr; }
  // The manifold of the pair's algorithm when it is one of these (null otherwise).
  static const btPersistentManifold* ManifoldOf(const btBroadphasePair& pair);

  // Registered with a dispatcher for box against box; outlives it.
  struct CreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
  };

 private:
  const btPersistentManifold* ownManifold_ = nullptr;  // null: the pair needs no contacts
  bool wasEmpty_ = false;
};

// Whether a face of either box (half extents with margin, world transforms) has the other box
// wholly on its far side by more than `tolerance`.
bool FaceSeparates(const btVector3& halfA, const btTransform& a, const btVector3& halfB, const btTransform& b,
                   btScalar tolerance);

}  // namespace Engine::detail
