// The broad phase with lists of its own for moving bodies.
#include "engine/physics/SplitBroadphase.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Engine::detail {

SplitBroadphase::SplitBroadphase(PairCache* pairs, Classify classify)
    : btDbvtBroadphase(pairs), pairs_(pairs), classify_(std::move(classify)) {}

SplitBroadphase::~SplitBroadphase() = default;

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                btDispatcher* dispatcher) {
  const Kind kind = userPtr ? classify_(*static_cast<const btCollisionObject*>(userPtr)) : Kind::Tree;
  if (kind == Kind::Tree)
    return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                         collisionFilterMask, dispatcher);
  std::unique_ptr<ListedProxy> proxy;
  if (spare_.empty()) {
    proxy = std::make_unique<ListedProxy>(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  } else {
    proxy = std::move(spare_.back());
    spare_.pop_back();
    static_cast<btDbvtProxy&>(*proxy) = btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  }
  proxy->stage = kind == Kind::Separate ? kSeparateStage : kCrowdStage;
  proxy->m_uniqueId = ++m_gid;  // the same numbering as Bullet's own proxies
  proxy->node.volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
  proxy->node.parent = nullptr;
  proxy->node.childs[1] = nullptr;  // a leaf
  proxy->node.data = proxy.get();
  proxy->leaf = &proxy->node;
  proxy->layer = LayerOf(*proxy);
  if (kind == Kind::Separate && layerCounts_[proxy->layer]++ == 0) ++layersPresent_;
  List& list = ListOf(*proxy);
  proxy->index = list.size();
  btDbvtProxy* handle = proxy.get();
  list.push_back(std::move(proxy));
  return handle;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* absProxy, btDispatcher* dispatcher) {
  if (KindOf(absProxy) == Kind::Tree) {
    btDbvtBroadphase::destroyProxy(absProxy, dispatcher);
    return;
  }
  m_paircache->removeOverlappingPairsContainingProxy(absProxy, dispatcher);
  auto& proxy = static_cast<ListedProxy&>(*absProxy);
  List& list = ListOf(proxy);
  const std::size_t index = proxy.index;
  std::unique_ptr<ListedProxy> gone = std::move(list[index]);
  if (gone->stage == kSeparateStage && --layerCounts_[gone->layer] == 0) --layersPresent_;
  if (index + 1 != list.size()) {
    list[index] = std::move(list.back());
    list[index]->index = index;
  }
  list.pop_back();
  gone->m_clientObject = nullptr;
  spare_.push_back(std::move(gone));
  m_needcleanup = true;
}

void SplitBroadphase::setAabb(btBroadphaseProxy* absProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
  if (KindOf(absProxy) == Kind::Tree) {
    btDbvtBroadphase::setAabb(absProxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  auto* proxy = static_cast<ListedProxy*>(absProxy);
  proxy->node.volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  m_needcleanup = true;  // pairs it has left are dropped by Bullet's clean-up pass
}

template <class Visit>
void SplitBroadphase::VisitTree(const btDbvtNode* root, const btDbvtVolume& box, Visit&& visit) {
  if (!root) return;
  stack_.clear();
  stack_.push_back(root);
  while (!stack_.empty()) {
    const btDbvtNode* n = stack_.back();
    stack_.pop_back();
    if (!Intersect(n->volume, box)) continue;
    if (n->isinternal()) {
      stack_.push_back(n->childs[0]);
      stack_.push_back(n->childs[1]);
    } else {
      visit(static_cast<btDbvtProxy*>(n->data));
    }
  }
}

template <class Visit>
void SplitBroadphase::ForEachListed(Visit&& visit) const {
  for (const auto& proxy : separate_) visit(*proxy);
  for (const auto& proxy : crowd_) visit(*proxy);
}

std::size_t SplitBroadphase::LayerOf(const btDbvtProxy& proxy) {
  // PhysicsImpl keeps the layer an object pairs by in its second user index.
  const auto* object = static_cast<const btCollisionObject*>(proxy.m_clientObject);
  const int layer = object ? object->getUserIndex2() : -1;
  return layer >= 0 && static_cast<std::size_t>(layer) < kLayers ? static_cast<std::size_t>(layer) : kLayers;
}

void SplitBroadphase::AddPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  m_paircache->addOverlappingPair(a, b);
  ++m_newpairs;
}

void SplitBroadphase::AddFresh(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  fresh_.push_back(a->m_uniqueId < b->m_uniqueId ? std::pair(a, b) : std::pair(b, a));
}

void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
  PairWithTrees(separate_, [this](btDbvtProxy* a, btDbvtProxy* b) { AddPair(a, b); });
  if (layersPresent_ > 1) PairAcrossLayers();
  if (crowd_.empty()) return;
  // The crowd's new pairs join the cache by proxy number, not in the order found: the contacts
  // and so the simulation do not depend on how the grid or the trees happen to be laid out.
  fresh_.clear();
  auto offer = [this](btBroadphaseProxy* a, btBroadphaseProxy* b) {
    ++m_newpairs;
    if (pairs_->Holds(*a, *b)) return;
    AddFresh(a, b);
  };
  PairWithTrees(crowd_, offer);
  PairCrowd();
  std::sort(fresh_.begin(), fresh_.end(), [](const auto& x, const auto& y) {
    return x.first->m_uniqueId != y.first->m_uniqueId ? x.first->m_uniqueId < y.first->m_uniqueId
                                                      : x.second->m_uniqueId < y.second->m_uniqueId;
  });
  for (const auto& [a, b] : fresh_) m_paircache->addOverlappingPair(a, b);
}

template <class Offer>
void SplitBroadphase::PairWithTrees(const List& list, Offer&& offer) {
  const btDbvtNode* dynamicRoot = m_sets[DYNAMIC_SET].m_root;
  const btDbvtNode* fixedRoot = m_sets[FIXED_SET].m_root;
  if (!dynamicRoot && !fixedRoot) return;
  for (const auto& proxy : list) {
    const btDbvtVolume& box = proxy->node.volume;
    auto add = [&](btDbvtProxy* other) { offer(proxy.get(), other); };
    VisitTree(dynamicRoot, box, add);
    VisitTree(fixedRoot, box, add);
  }
}

void SplitBroadphase::PairAcrossLayers() {
  // The most numerous layer (the debris, say) is only ever paired with, never walked from: the
  // cost is its size times the few bodies of the other layers.
  std::size_t most = 0;
  for (std::size_t l = 1; l <= kLayers; ++l)
    if (layerCounts_[l] > layerCounts_[most]) most = l;
  for (std::size_t i = 0; i < separate_.size(); ++i) {
    ListedProxy& a = *separate_[i];
    if (a.layer == most) continue;
    for (std::size_t j = 0; j < separate_.size(); ++j) {
      ListedProxy& b = *separate_[j];
      // Same layer: they ignore each other. Two walked layers: the pair is taken from the first.
      if (b.layer == a.layer || (b.layer != most && j < i)) continue;
      if (!Intersect(a.node.volume, b.node.volume)) continue;
      AddPair(&a, &b);
    }
  }
}

void SplitBroadphase::PairCrowd() {
  boxes_.clear();
  ids_.clear();
  auto add = [this](const ListedProxy& p) {
    boxes_.push_back({{p.node.volume.Mins().x(), p.node.volume.Mins().y(), p.node.volume.Mins().z()},
                      {p.node.volume.Maxs().x(), p.node.volume.Maxs().y(), p.node.volume.Maxs().z()}});
    ids_.push_back(p.m_uniqueId);
  };
  for (const auto& proxy : crowd_) add(*proxy);
  for (const auto& proxy : separate_) add(*proxy);
  const std::size_t crowd = crowd_.size();
  overlaps_.clear();
  grid_.ForEachOverlap(boxes_, [&](std::int32_t i, std::int32_t j) {
    // Two separate bodies are paired (or not) by their own passes.
    if (static_cast<std::size_t>(i) < crowd || static_cast<std::size_t>(j) < crowd) overlaps_.emplace_back(i, j);
  });
  // Nearly all of them are paired already. The pair set is asked by key, from the numbers kept
  // beside the boxes, with its slots fetched a few pairs ahead: the questions then do not wait
  // for memory one after the other.
  auto keyOf = [&](const std::pair<std::int32_t, std::int32_t>& o) {
    return PairKeys::Of(ids_[static_cast<std::size_t>(o.first)], ids_[static_cast<std::size_t>(o.second)]);
  };
  auto proxyAt = [&](std::int32_t i) {
    const auto k = static_cast<std::size_t>(i);
    return k < crowd ? crowd_[k].get() : separate_[k - crowd].get();
  };
  constexpr std::size_t kAhead = 8;
  const std::size_t n = overlaps_.size();
  for (std::size_t k = 0; k < n && k < kAhead; ++k) pairs_->Prefetch(keyOf(overlaps_[k]));
  for (std::size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) pairs_->Prefetch(keyOf(overlaps_[k + kAhead]));
    ++m_newpairs;
    if (pairs_->Holds(keyOf(overlaps_[k]))) continue;
    btBroadphaseProxy* a = proxyAt(overlaps_[k].first);
    btBroadphaseProxy* b = proxyAt(overlaps_[k].second);
    AddFresh(a, b);
  }
}

void SplitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
  btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
  ForEachListed([&](ListedProxy& proxy) {
    // The box grown by the swept shape's own box, as the trees test their nodes.
    const btVector3 bounds[2] = {proxy.node.volume.Mins() - aabbMax, proxy.node.volume.Maxs() - aabbMin};
    btScalar tmin = 1.0f;
    if (btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0.0f, callback.m_lambda_max))
      callback.process(&proxy);
  });
}

void SplitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
  btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
  const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
  ForEachListed([&](ListedProxy& proxy) {
    if (Intersect(proxy.node.volume, box)) callback.process(&proxy);
  });
}

void SplitBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
  bool first = !m_sets[DYNAMIC_SET].m_root && !m_sets[FIXED_SET].m_root;
  ForEachListed([&](const ListedProxy& proxy) {
    const btDbvtVolume& own = proxy.node.volume;
    if (first) {
      aabbMin = own.Mins();
      aabbMax = own.Maxs();
      first = false;
    } else {
      aabbMin.setMin(own.Mins());
      aabbMax.setMax(own.Maxs());
    }
  });
}

void SplitBroadphase::Resort(btCollisionWorld& world) {
  // Layers may have changed: count the separate bodies' layers again.
  layerCounts_.fill(0);
  layersPresent_ = 0;
  ForEachListed([&](ListedProxy& proxy) { proxy.layer = LayerOf(proxy); });
  for (const auto& proxy : separate_)
    if (layerCounts_[proxy->layer]++ == 0) ++layersPresent_;
  std::vector<btCollisionObject*> moving;
  const btCollisionObjectArray& objects = world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* obj = objects[i];
    if (const btBroadphaseProxy* proxy = obj->getBroadphaseHandle(); proxy && KindOf(proxy) != classify_(*obj))
      moving.push_back(obj);
  }
  for (btCollisionObject* obj : moving) world.refreshBroadphaseProxy(obj);
}

}  // namespace Engine::detail
