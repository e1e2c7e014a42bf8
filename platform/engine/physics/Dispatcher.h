// Dispatcher: Bullet's collision dispatcher, with its pass over the pairs split in two: first it
// finds the box pairs that stay apart (the memory each needs fetched a few pairs ahead), then it
// dispatches the others in their order. Physics sources only (sees Bullet).
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <cstdint>
#include <vector>

namespace Engine::detail {

// In a pile of debris most pairs are boxes whose bounds overlap while they stay apart, and
// answering one takes a few reads from memory far apart (the pair's objects and algorithm):
// asked one after the other, each waits for its own. Asked in a pass of their own, the reads for
// the pairs ahead are on their way while one is answered. Such a pair does nothing when
// dispatched, so leaving it out changes nothing; the others are dispatched in their order, as
// Bullet does.
class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

 private:
  std::vector<std::uint8_t> apart_;  // per pair of the pass
};

}  // namespace Engine::detail
