// SplitBroadphase: Bullet's two-tree broad phase plus a flat list for moving bodies that can pair
// with nothing of their own kind (loose debris on a layer that ignores itself), so that pair
// finding never walks those bodies against one another. Physics sources only (sees Bullet).
#pragma once

#include <btBulletCollisionCommon.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Engine::detail {

// Owned by PhysicsImpl and handed to its dynamics world. Pairs of a separate body with anything
// in the two trees are found after Bullet's own passes, each step, by one small tree query per
// separate body: moving thousands of them costs a box store each, not a tree update. Separate
// bodies of different layers (which may meet each other) are paired by a pass of their own while
// the list holds more than one layer. Rays and box tests see the trees and the list. Whether an
// object is separate is asked once, when its proxy is made: after the answer or its layer may have
// changed (layers, the collision matrix), call Resort.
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

  bool IsSeparate(const btBroadphaseProxy* proxy) const {
    return static_cast<const btDbvtProxy*>(proxy)->stage == kSeparateStage;
  }
  int separateCount() const { return static_cast<int>(separate_.size()); }
  // Moves the objects of `world` whose answer changed into the right tree (new proxies).
  void Resort(btCollisionWorld& world);

 private:
  // A separate body's proxy with the leaf node Bullet's pair clean-up reads its box from; the
  // node is in no tree.
  struct SeparateProxy final : btDbvtProxy {
    using btDbvtProxy::btDbvtProxy;
    btDbvtNode node{};
    std::size_t index = 0;  // in separate_
    std::size_t layer = 0;  // its object's layer when made or last resorted (kLayers: none)
  };
  static constexpr int kSeparateStage = -1;
  static constexpr std::size_t kLayers = 32;

  template <class Visit>
  void VisitTree(const btDbvtNode* root, const btDbvtVolume& box, Visit&& visit);
  static std::size_t LayerOf(const btDbvtProxy& proxy);
  // Pairs overlapping separate bodies of different layers (the filter then asks the matrix).
  void PairAcrossLayers();

  Predicate isSeparate_;
  std::vector<std::unique_ptr<SeparateProxy>> separate_;
  std::vector<std::unique_ptr<SeparateProxy>> spare_;  // destroyed proxies kept for reuse
  std::vector<const btDbvtNode*> stack_;
  std::array<std::size_t, kLayers + 1> layerCounts_{};  // separate proxies per layer
  std::size_t layersPresent_ = 0;                       // layers with at least one
};

}  // namespace Engine::detail
