// SplitBroadphase: Bullet's two-tree broad phase plus a third tree for moving bodies that can pair
// with nothing of their own kind (loose debris on a layer that ignores itself), so that pair
// finding never walks those bodies against one another. Physics sources only (sees Bullet).
#pragma once

#include <btBulletCollisionCommon.h>

#include <functional>
#include <memory>
#include <unordered_map>

namespace Engine::detail {

// Owned by PhysicsImpl and handed to its dynamics world. Pairs of a separate body with anything
// outside its tree are found after Bullet's own passes, each step; rays and box tests see all
// three trees. Whether an object is separate is asked once, when its proxy is made: after the
// answer may have changed (layers, the collision matrix), call Resort.
class SplitBroadphase final : public btDbvtBroadphase {
 public:
  using Predicate = std::function<bool(const btCollisionObject&)>;
  SplitBroadphase(btOverlappingPairCache* pairs, Predicate separate);
  ~SplitBroadphase() override;
  SplitBroadphase(const SplitBroadphase&) = delete;
  SplitBroadphase& operator=(const SplitBroadphase&) = delete;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin, const btVector3& aabbMax) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;

  bool IsSeparate(const btBroadphaseProxy* proxy) const { return separate_.contains(proxy); }
  int separateCount() const { return static_cast<int>(separate_.size()); }
  // Moves the objects of `world` whose answer changed into the right tree (new proxies).
  void Resort(btCollisionWorld& world);

 private:
  Predicate isSeparate_;
  btDbvt tree_;
  std::unordered_map<const btBroadphaseProxy*, std::unique_ptr<btDbvtProxy>> separate_;
  btAlignedObjectArray<const btDbvtNode*> rayStack_;
};

}  // namespace Engine::detail
