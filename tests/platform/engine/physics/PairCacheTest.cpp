// The pair cache's own set of pairs answers as Bullet's look-up does, whichever way pairs come
// and go: added, refused by the filter, removed one by one, by a scan, or with a proxy.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "engine/physics/PairCache.h"

using Engine::detail::PairCache;
using Engine::detail::PairKeys;

namespace {

TEST(PairKeys, MatchesAnOrderedSetThroughInsertsAndErases) {
  // Keys crowded into few home slots too (small proxy numbers), so that erasing must close gaps.
  std::mt19937 random(9);
  std::uniform_int_distribution<std::uint64_t> small(1, 3000);
  PairKeys keys;
  std::set<std::uint64_t> expected;
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t key = (small(random) << 32) | small(random);
    if (random() % 3 == 0) {
      keys.Erase(key);
      expected.erase(key);
    } else {
      keys.Insert(key);
      expected.insert(key);
    }
    if (i % 20000 == 0) {
      for (const std::uint64_t k : expected) ASSERT_TRUE(keys.Contains(k)) << i;
    }
    ASSERT_EQ(keys.Contains(key), expected.count(key) == 1) << i;
    ASSERT_EQ(keys.size(), expected.size()) << i;
  }
}

// Refuses pairs of two odd-numbered proxies.
struct OddPairsRefused final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    return a->m_uniqueId % 2 == 0 || b->m_uniqueId % 2 == 0;
  }
};

struct DropProxy final : btOverlapCallback {
  explicit DropProxy(int id) : id(id) {}
  bool processOverlap(btBroadphasePair& pair) override {
    return pair.m_pProxy0->m_uniqueId % 7 == id || pair.m_pProxy1->m_uniqueId % 7 == id;
  }
  int id;
};

TEST(PairCache, HoldsAnswersAsFindPairWhateverTheWayPairsGo) {
  std::vector<std::unique_ptr<btBroadphaseProxy>> proxies;
  for (int i = 1; i <= 80; ++i) {
    proxies.push_back(std::make_unique<btBroadphaseProxy>());
    proxies.back()->m_uniqueId = i;
  }
  PairCache cache;
  OddPairsRefused filter;
  cache.setOverlapFilterCallback(&filter);
  std::mt19937 random(4);
  auto any = [&] { return proxies[random() % proxies.size()].get(); };
  auto check = [&](int round) {
    for (const auto& a : proxies)
      for (const auto& b : proxies) {
        if (a == b) continue;
        ASSERT_EQ(cache.Holds(*a, *b), cache.findPair(a.get(), b.get()) != nullptr) << "round " << round;
      }
  };
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 300; ++i) {
      btBroadphaseProxy* a = any();
      btBroadphaseProxy* b = any();
      if (a != b) cache.addOverlappingPair(a, b);
    }
    for (int i = 0; i < 60; ++i) {
      btBroadphaseProxy* a = any();
      btBroadphaseProxy* b = any();
      if (a != b) cache.removeOverlappingPair(a, b, nullptr);
    }
    check(round);
    switch (round % 3) {
      case 0:
        cache.removeOverlappingPairsContainingProxy(any(), nullptr);
        break;
      case 1: {
        DropProxy drop(round % 7);
        cache.processAllOverlappingPairs(&drop, nullptr);
        break;
      }
      default:
        break;
    }
    check(round);
  }
  EXPECT_GT(cache.getNumOverlappingPairs(), 100);
}

}  // namespace
