// SplitBroadphase: Bullet's two-tree broad phase, with moving bodies kept out of the trees in
// lists of their own: those that pair with nothing of their kind (loose debris on a layer that
// ignores itself), and the crowd of all other moving bodies, paired among themselves by a grid.
// Moving thousands of such bodies costs a box store each, not a tree update. Physics sources only
// (sees Bullet).
#pragma once

#include <btBulletCollisionCommon.h>

#include <array>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/Geometry.h"
#include "engine/physics/PairCache.h"
#include "engine/physics/PairGrid.h"

namespace Engine::detail {

// Owned by PhysicsImpl and handed to its dynamics world. Each step, after Bullet's own passes,
// pairs of a listed body with anything in the two trees are found by one small tree query per
// listed body; separate bodies of different layers (which may meet each other) are paired by a
// pass of their own while the list holds more than one layer; crowd bodies are paired with each
// other and with the separate ones by a grid. Rays and box tests see the trees and the lists.
// Which list an object belongs in is asked once, when its proxy is made: after the answer may have
// changed (layers, the collision matrix), call Resort.
class SplitBroadphase final : public btDbvtBroadphase {
 public:
  enum class Kind { Tree, Separate, Crowd };
  using Classify = std::function<Kind(const btCollisionObject&)>;
  SplitBroadphase(PairCache* pairs, Classify classify);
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

  Kind KindOf(const btBroadphaseProxy* proxy) const {
    const int stage = static_cast<const btDbvtProxy*>(proxy)->stage;
    return stage == kSeparateStage ? Kind::Separate : stage == kCrowdStage ? Kind::Crowd : Kind::Tree;
  }
  // Moves the objects of `world` whose answer changed into the right place (new proxies).
  void Resort(btCollisionWorld& world);

 private:
  // A listed body's proxy with the leaf node Bullet's pair clean-up reads its box from; the node
  // is in no tree.
  struct ListedProxy final : btDbvtProxy {
    using btDbvtProxy::btDbvtProxy;
    btDbvtNode node{};
    std::size_t index = 0;  // in its list
    std::size_t layer = 0;  // its object's layer when made or last resorted (kLayers: none)
  };
  using List = std::vector<std::unique_ptr<ListedProxy>>;
  static constexpr int kSeparateStage = -1;
  static constexpr int kCrowdStage = -2;
  static constexpr std::size_t kLayers = 32;

  List& ListOf(const ListedProxy& proxy) { return proxy.stage == kSeparateStage ? separate_ : crowd_; }
  template <class Visit>
  void VisitTree(const btDbvtNode* root, const btDbvtVolume& box, Visit&& visit);
  template <class Visit>
  void ForEachListed(Visit&& visit) const;
  static std::size_t LayerOf(const btDbvtProxy& proxy);
  void AddPair(btBroadphaseProxy* a, btBroadphaseProxy* b);
  // Offers the pairs of the listed bodies of `list` with what the two trees hold.
  template <class Offer>
  void PairWithTrees(const List& list, Offer&& offer);
  // Pairs overlapping separate bodies of different layers (the filter then asks the matrix).
  void PairAcrossLayers();
  // Adds to fresh_ the new pairs of the crowd among itself and with the separate bodies.
  void PairCrowd();
  // Keeps a new pair of the crowd for this step's additions, the lower proxy number first.
  void AddFresh(btBroadphaseProxy* a, btBroadphaseProxy* b);

  PairCache* pairs_;  // the base's pair cache, with its cheaper look-up
  Classify classify_;
  List separate_;
  List crowd_;
  List spare_;  // destroyed proxies kept for reuse
  std::vector<const btDbvtNode*> stack_;
  std::array<std::size_t, kLayers + 1> layerCounts_{};  // separate proxies per layer
  std::size_t layersPresent_ = 0;                       // layers with at least one
  PairGrid grid_;
  std::vector<Aabb> boxes_;  // crowd, then separate: the grid's input ...
  std::vector<int> ids_;     // ... and their proxies' numbers
  std::vector<std::pair<std::int32_t, std::int32_t>> overlaps_;  // the grid's pairs of a step
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> fresh_;  // the crowd's new pairs of a step
};

}  // namespace Engine::detail
