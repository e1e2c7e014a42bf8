// The dispatcher that finds box pairs staying apart in a pass of their own.
#include "engine/physics/Dispatcher.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include "engine/physics/BoxBoxAlgorithm.h"

namespace Engine::detail {

namespace {

// How many pairs ahead the reads are started: enough to cover a fetch from main memory while
// the pairs in between are answered.
constexpr int kAhead = 8;

// Starts fetching what BoxBoxAlgorithm::StaysApart reads of the pair.
void Prefetch(const btBroadphasePair& pair) {
  __builtin_prefetch(pair.m_algorithm);
  for (const btBroadphaseProxy* proxy : {pair.m_pProxy0, pair.m_pProxy1}) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const btTransform& pose = object->getWorldTransform();
    __builtin_prefetch(&pose.getBasis());
    __builtin_prefetch(&pose.getOrigin());
    __builtin_prefetch(object->getCollisionShape());
  }
}

}  // namespace

void Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                           btDispatcher* dispatcher) {
  if (info.m_deterministicOverlappingPairs || info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE) {
    btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    return;
  }
  // Dispatching a pair never adds or removes pairs, and a pair that stays apart changes nothing:
  // which ones do is the same whether asked before or in between the others.
  btBroadphasePairArray& all = pairs->getOverlappingPairArray();
  const int n = all.size();
  apart_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n && i < kAhead; ++i) Prefetch(all[i]);
  for (int i = 0; i < n; ++i) {
    if (i + kAhead < n) Prefetch(all[i + kAhead]);
    apart_[static_cast<std::size_t>(i)] = BoxBoxAlgorithm::StaysApart(all[i]);
  }
  const btNearCallback near = getNearCallback();
  for (int i = 0; i < n; ++i)
    if (!apart_[static_cast<std::size_t>(i)]) near(all[i], *this, info);
}

}  // namespace Engine::detail
