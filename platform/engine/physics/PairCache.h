// PairCache: Bullet's hashed pair cache, with a compact set of the pairs it holds for the broad
// phase's "already paired?" question, and per-proxy cleanup that can be switched off for batch
// removals. Physics sources only (sees Bullet).
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine::detail {

// A set of pairs of proxy numbers in one flat table: answering membership with one or two reads
// of a small array, where Bullet's own look-up walks a chain through its pair array and both
// proxies.
class PairKeys {
 public:
  void Insert(std::uint64_t key);
  void Erase(std::uint64_t key);
  bool Contains(std::uint64_t key) const;
  std::size_t size() const { return count_; }
  static std::uint64_t Of(const btBroadphaseProxy& a, const btBroadphaseProxy& b) { return Of(a.m_uniqueId, b.m_uniqueId); }
  static std::uint64_t Of(int a, int b) {
    const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    return ua < ub ? (std::uint64_t{ua} << 32) | ub : (std::uint64_t{ub} << 32) | ua;
  }
  // Starts fetching the slot where a search for `key` begins.
  void Prefetch(std::uint64_t key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Home(key)]);
  }

 private:
  std::size_t Home(std::uint64_t key) const;
  void Grow();

  std::vector<std::uint64_t> slots_;  // 0: free (proxy numbers start at 1)
  std::size_t count_ = 0;
};

class PairCache final : public btHashedOverlappingPairCache {
 public:
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    if (!skipProxyCleanup) btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
  }
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    if (!skipProxyCleanup) btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
  }
  // The broad phase hands over every overlap each step, nearly all of them pairs it already has:
  // those are returned without asking the filter again (a refusal would not remove them anyway).
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
  // Every removal, Bullet's own included (clean-up, proxies leaving), comes through here.
  void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher* dispatcher) override;
  // Whether the two proxies are paired now: the same answer as findPair, for less.
  bool Holds(const btBroadphaseProxy& a, const btBroadphaseProxy& b) const { return keys_.Contains(PairKeys::Of(a, b)); }
  // The same by pair key (PairKeys::Of), and the start of a search for one.
  bool Holds(std::uint64_t key) const { return keys_.Contains(key); }
  void Prefetch(std::uint64_t key) const { keys_.Prefetch(key); }

  bool skipProxyCleanup = false;

 private:
  PairKeys keys_;
};

}  // namespace Engine::detail
