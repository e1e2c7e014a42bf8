// Dispatcher: Bullet's collision dispatcher, with its pass over the pairs split in two: first it
// finds the box pairs that stay apart, then it dispatches the others in their order, each time
// with the memory the pairs a little ahead will need already on its way. Physics sources only
// (sees Bullet).
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <vector>

namespace Engine::detail {

// In a pile of debris most pairs are boxes whose bounds overlap while they stay apart, and the
// rest touch. Either way a pair's work waits on reads from memory far apart: its objects and
// algorithm, and the manifold of a pair that touches. Asked one after the other, each pair waits
// for its own; fetched a few pairs ahead, the reads overlap the work on the pairs in between.
// Whether a box pair's manifold was left empty is marked on the pair when it is dispatched, so
// the pairs apart are found without reading their algorithms. A pair that stays apart does
// nothing when dispatched, so leaving it out changes nothing; the others are dispatched in their
// order, as Bullet does.
class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

 private:
  std::vector<int> toDispatch_;  // pairs of the pass that do not stay apart, in order
};

}  // namespace Engine::detail
