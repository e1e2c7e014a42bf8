// Box-box contacts with an early answer for boxes clearly apart.
#include "engine/physics/BoxBoxAlgorithm.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <cmath>
#include <new>
#include <typeinfo>

namespace Engine::detail {

bool FaceSeparates(const btVector3& halfA, const btTransform& a, const btVector3& halfB, const btTransform& b,
                   btScalar tolerance) {
  const btMatrix3x3& ra = a.getBasis();
  const btMatrix3x3& rb = b.getBasis();
  const btVector3 d = b.getOrigin() - a.getOrigin();
  // |axis i of a . axis j of b|: how far box b reaches along a's axes, and box a along b's.
  btScalar r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = std::fabs(ra[0][i] * rb[0][j] + ra[1][i] * rb[1][j] + ra[2][i] * rb[2][j]);
  for (int i = 0; i < 3; ++i) {
    const btScalar along = d[0] * ra[0][i] + d[1] * ra[1][i] + d[2] * ra[2][i];
    const btScalar reach = halfA[i] + halfB[0] * r[i][0] + halfB[1] * r[i][1] + halfB[2] * r[i][2];
    if (std::fabs(along) - reach > tolerance) return true;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar along = d[0] * rb[0][j] + d[1] * rb[1][j] + d[2] * rb[2][j];
    const btScalar reach = halfB[j] + halfA[0] * r[0][j] + halfA[1] * r[1][j] + halfA[2] * r[2][j];
    if (std::fabs(along) - reach > tolerance) return true;
  }
  return false;
}

BoxBoxAlgorithm::BoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                                 const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
    : btBoxBoxCollisionAlgorithm(nullptr, info, body0, body1) {
  // Like Bullet's own, it makes a manifold of its own (none when the pair needs no contacts);
  // the base keeps the pointer to itself but hands it over.
  btManifoldArray own;
  getAllContactManifolds(own);
  if (own.size() == 1) ownManifold_ = own[0];
}

namespace {

bool BoxesApart(const btCollisionShape* shapeA, const btTransform& a, const btCollisionShape* shapeB, const btTransform& b) {
  const btVector3 halfA = static_cast<const btBoxShape*>(shapeA)->getHalfExtentsWithMargin();
  const btVector3 halfB = static_cast<const btBoxShape*>(shapeB)->getHalfExtentsWithMargin();
  // Far above the rounding of Bullet's own test (which also pads its projections by 1e-5).
  const btScalar tolerance = btScalar(1e-3) * (btScalar(1) + halfA.length() + halfB.length());
  return FaceSeparates(halfA, a, halfB, b, tolerance);
}

const BoxBoxAlgorithm* AlgorithmOf(const btBroadphasePair& pair) {
  const btCollisionAlgorithm* algorithm = pair.m_algorithm;
  return algorithm && typeid(*algorithm) == typeid(BoxBoxAlgorithm) ? static_cast<const BoxBoxAlgorithm*>(algorithm)
                                                                     : nullptr;
}

// What a pair's spare field points at when its manifold was left empty (new pairs hold null).
// The algorithm itself is then not read again until the pair is dispatched: a pile's thousands
// of pairs apart cost a read of their objects only, which they share with their neighbours.
const char kEmptyMark = 0;

}  // namespace

const btPersistentManifold* BoxBoxAlgorithm::ManifoldOf(const btBroadphasePair& pair) {
  const BoxBoxAlgorithm* algorithm = AlgorithmOf(pair);
  return algorithm ? algorithm->ownManifold_ : nullptr;
}

void BoxBoxAlgorithm::Remember(btBroadphasePair& pair) {
  const BoxBoxAlgorithm* algorithm = AlgorithmOf(pair);
  pair.m_internalInfo1 = algorithm && algorithm->wasEmpty_ ? const_cast<char*>(&kEmptyMark) : nullptr;
}

bool BoxBoxAlgorithm::StaysApart(const btBroadphasePair& pair) {
  // An algorithm only ever comes with a dispatch, which leaves the mark; a pair whose algorithm
  // was taken away keeps a stale one, hence the first test.
  if (!pair.m_algorithm || pair.m_internalInfo1 != &kEmptyMark) return false;
  const auto& a = *static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto& b = *static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  return BoxesApart(a.getCollisionShape(), a.getWorldTransform(), b.getCollisionShape(), b.getWorldTransform());
}

void BoxBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                       const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) {
  if (wasEmpty_ && BoxesApart(body0->getCollisionShape(), body0->getWorldTransform(), body1->getCollisionShape(),
                              body1->getWorldTransform()))
    return;
  btBoxBoxCollisionAlgorithm::processCollision(body0, body1, dispatchInfo, resultOut);
  // Only this algorithm adds points to its manifold, so it stays empty until the next full test.
  wasEmpty_ = ownManifold_ && ownManifold_->getNumContacts() == 0;
}

btCollisionAlgorithm* BoxBoxAlgorithm::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                             const btCollisionObjectWrapper* body0,
                                                                             const btCollisionObjectWrapper* body1) {
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxBoxAlgorithm));
  return new (memory) BoxBoxAlgorithm(info, body0, body1);
}

}  // namespace Engine::detail
