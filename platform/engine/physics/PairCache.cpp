// The pair cache and its set of pairs.
#include "engine/physics/PairCache.h"

namespace Engine::detail {

// Keeps a flat set of pair keys in step with Bullet's pair cache, so that pairs already held are
// recognised early. Searches probe linearly from the slot computed here. Masking with the size
// minus one needs a power of two, which 1024 and its doublings are, and a table that is not empty.
std::size_t PairKeys::Home(std::uint64_t key) const {
  key ^= key >> 31;
  key *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(key >> 17) & (slots_.size() - 1);
}

void PairKeys::Grow() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  count_ = 0;
  for (const std::uint64_t key : old)
    if (key) Insert(key);
}

void PairKeys::Insert(std::uint64_t key) {
  // At most half the slots are used, so a search always meets a free one and ends: 1024 slots take
  // 512 keys, the 513th doubles them.
  if (2 * (count_ + 1) > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = Home(key);; s = (s + 1) & mask) {
    if (slots_[s] == key) return;
    if (slots_[s] == 0) {
      slots_[s] = key;
      ++count_;
      return;
    }
  }
}

bool PairKeys::Contains(std::uint64_t key) const {
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = Home(key);; s = (s + 1) & mask) {
    if (slots_[s] == key) return true;
    if (slots_[s] == 0) return false;
  }
}

void PairKeys::Erase(std::uint64_t key) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = Home(key);
  for (;; hole = (hole + 1) & mask) {
    if (slots_[hole] == 0) return;
    if (slots_[hole] == key) break;
  }
  // Keys after the hole that could sit in it move back, so no search stops short of them.
  for (std::size_t s = (hole + 1) & mask; slots_[s] != 0; s = (s + 1) & mask) {
    // With the hole at 5 and s at 7, a key with home 6 stays (1 < 2), one with home 4 moves (3 >=
    // 2). Masking keeps the distances right across the table's end.
    const std::size_t home = Home(slots_[s]);
    // Movable when its home is not in the run (hole, s].
    if (((s - home) & mask) >= ((s - hole) & mask)) {
      slots_[hole] = slots_[s];
      hole = s;
    }
  }
  slots_[hole] = 0;
  --count_;
}

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
  if (keys_.Contains(PairKeys::Of(*proxy0, *proxy1))) return findPair(proxy0, proxy1);
  btBroadphasePair* added = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
  // Null means no pair was made, so the key must stay out.
  if (added) keys_.Insert(PairKeys::Of(*proxy0, *proxy1));
  return added;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher* dispatcher) {
  keys_.Erase(PairKeys::Of(*proxy0, *proxy1));
  return btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
}

}  // namespace Engine::detail
