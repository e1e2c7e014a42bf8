// The dispatcher that finds box pairs staying apart in a pass of their own.
#include "engine/physics/Dispatcher.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <cstddef>

#include "engine/physics/BoxBoxAlgorithm.h"

namespace Engine::detail {

namespace {

// How many pairs ahead the reads are started: enough to cover a fetch from main memory while
// the pairs in between are answered (a pair staying apart is answered quickly, a touching one
// takes a box test). A touching pair's manifold is found through its algorithm, which is
// fetched first.
constexpr int kAheadApart = 8;
constexpr std::size_t kAheadAlgorithm = 4;
constexpr std::size_t kAheadManifold = 2;

// Starts fetching what is read of the pair's objects.
void PrefetchObjects(const btBroadphasePair& pair) {
  for (const btBroadphaseProxy* proxy : {pair.m_pProxy0, pair.m_pProxy1}) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const btTransform& pose = object->getWorldTransform();
    __builtin_prefetch(&pose.getBasis());
    __builtin_prefetch(&pose.getOrigin());
    __builtin_prefetch(object->getCollisionShape());
  }
}

// ... and, for a box pair, its manifold (whose points the box test reads and refreshes).
void PrefetchManifold(const btBroadphasePair& pair) {
  if (const btPersistentManifold* manifold = BoxBoxAlgorithm::ManifoldOf(pair)) {
    const auto* bytes = reinterpret_cast<const char*>(manifold);
    for (std::size_t at = 0; at < sizeof(btPersistentManifold); at += 64) __builtin_prefetch(bytes + at);
  }
}

}  // namespace

void Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                           btDispatcher* dispatcher) {
  btBroadphasePairArray& all = pairs->getOverlappingPairArray();
  const int n = all.size();
  if (info.m_deterministicOverlappingPairs || info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE) {
    btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    for (int i = 0; i < all.size(); ++i) BoxBoxAlgorithm::Forget(all[i]);
    return;
  }
  // Dispatching a pair never adds or removes pairs, and a pair that stays apart changes nothing:
  // which ones do is the same whether asked before or in between the others.
  toDispatch_.clear();
  for (int i = 0; i < n && i < kAheadApart; ++i) PrefetchObjects(all[i]);
  for (int i = 0; i < n; ++i) {
    if (i + kAheadApart < n) PrefetchObjects(all[i + kAheadApart]);
    if (!BoxBoxAlgorithm::StaysApart(all[i])) toDispatch_.push_back(i);
  }
  const btNearCallback near = getNearCallback();
  const auto count = toDispatch_.size();
  auto pair = [&](std::size_t k) -> btBroadphasePair& { return all[toDispatch_[k]]; };
  for (std::size_t k = 0; k < count && k < kAheadAlgorithm; ++k) {
    __builtin_prefetch(pair(k).m_algorithm);
    PrefetchObjects(pair(k));
  }
  for (std::size_t k = 0; k < count && k < kAheadManifold; ++k) PrefetchManifold(pair(k));
  for (std::size_t k = 0; k < count; ++k) {
    if (k + kAheadAlgorithm < count) {
      __builtin_prefetch(pair(k + kAheadAlgorithm).m_algorithm);
      PrefetchObjects(pair(k + kAheadAlgorithm));
    }
    if (k + kAheadManifold < count) PrefetchManifold(pair(k + kAheadManifold));
    near(pair(k), *this, info);
    BoxBoxAlgorithm::Remember(pair(k));
  }
}

}  // namespace Engine::detail
