// The broad phase with a list of its own for bodies that pair with nothing of their kind.
#include "engine/physics/SplitBroadphase.h"

#include <LinearMath/btAabbUtil2.h>

#include <utility>
#include <vector>

namespace Engine::detail {

SplitBroadphase::SplitBroadphase(btOverlappingPairCache* pairs, Predicate separate)
    : btDbvtBroadphase(pairs), isSeparate_(std::move(separate)) {}

SplitBroadphase::~SplitBroadphase() = default;

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                btDispatcher* dispatcher) {
  if (!userPtr || !isSeparate_(*static_cast<const btCollisionObject*>(userPtr)))
    return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                         collisionFilterMask, dispatcher);
  std::unique_ptr<SeparateProxy> proxy;
  if (spare_.empty()) {
    proxy = std::make_unique<SeparateProxy>(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  } else {
    proxy = std::move(spare_.back());
    spare_.pop_back();
    static_cast<btDbvtProxy&>(*proxy) = btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  }
  proxy->stage = kSeparateStage;
  proxy->m_uniqueId = ++m_gid;  // the same numbering as Bullet's own proxies
  proxy->node.volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
  proxy->node.parent = nullptr;
  proxy->node.childs[1] = nullptr;  // a leaf
  proxy->node.data = proxy.get();
  proxy->leaf = &proxy->node;
  proxy->index = separate_.size();
  proxy->layer = LayerOf(*proxy);
  if (layerCounts_[proxy->layer]++ == 0) ++layersPresent_;
  btDbvtProxy* handle = proxy.get();
  separate_.push_back(std::move(proxy));
  return handle;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* absProxy, btDispatcher* dispatcher) {
  if (!IsSeparate(absProxy)) {
    btDbvtBroadphase::destroyProxy(absProxy, dispatcher);
    return;
  }
  m_paircache->removeOverlappingPairsContainingProxy(absProxy, dispatcher);
  const std::size_t index = static_cast<SeparateProxy*>(absProxy)->index;
  std::unique_ptr<SeparateProxy> gone = std::move(separate_[index]);
  if (--layerCounts_[gone->layer] == 0) --layersPresent_;
  if (index + 1 != separate_.size()) {
    separate_[index] = std::move(separate_.back());
    separate_[index]->index = index;
  }
  separate_.pop_back();
  gone->m_clientObject = nullptr;
  spare_.push_back(std::move(gone));
  m_needcleanup = true;
}

void SplitBroadphase::setAabb(btBroadphaseProxy* absProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
  if (!IsSeparate(absProxy)) {
    btDbvtBroadphase::setAabb(absProxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  auto* proxy = static_cast<SeparateProxy*>(absProxy);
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

std::size_t SplitBroadphase::LayerOf(const btDbvtProxy& proxy) {
  // PhysicsImpl keeps the layer an object pairs by in its second user index.
  const auto* object = static_cast<const btCollisionObject*>(proxy.m_clientObject);
  const int layer = object ? object->getUserIndex2() : -1;
  return layer >= 0 && static_cast<std::size_t>(layer) < kLayers ? static_cast<std::size_t>(layer) : kLayers;
}

void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
  const btDbvtNode* dynamicRoot = m_sets[DYNAMIC_SET].m_root;
  const btDbvtNode* fixedRoot = m_sets[FIXED_SET].m_root;
  if (separate_.empty()) return;
  if (dynamicRoot || fixedRoot)
    for (const auto& proxy : separate_) {
      const btDbvtVolume& box = proxy->node.volume;
      auto add = [&](btDbvtProxy* other) {
        m_paircache->addOverlappingPair(proxy.get(), other);
        ++m_newpairs;
      };
      VisitTree(dynamicRoot, box, add);
      VisitTree(fixedRoot, box, add);
    }
  if (layersPresent_ > 1) PairAcrossLayers();
}

void SplitBroadphase::PairAcrossLayers() {
  // The most numerous layer (the debris, say) is only ever paired with, never walked from: the
  // cost is its size times the few bodies of the other layers.
  std::size_t most = 0;
  for (std::size_t l = 1; l <= kLayers; ++l)
    if (layerCounts_[l] > layerCounts_[most]) most = l;
  for (std::size_t i = 0; i < separate_.size(); ++i) {
    SeparateProxy& a = *separate_[i];
    if (a.layer == most) continue;
    for (std::size_t j = 0; j < separate_.size(); ++j) {
      SeparateProxy& b = *separate_[j];
      // Same layer: they ignore each other. Two walked layers: the pair is taken from the first.
      if (b.layer == a.layer || (b.layer != most && j < i)) continue;
      if (!Intersect(a.node.volume, b.node.volume)) continue;
      m_paircache->addOverlappingPair(&a, &b);
      ++m_newpairs;
    }
  }
}

void SplitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
  btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
  for (std::size_t i = 0; i < separate_.size(); ++i) {
    SeparateProxy& proxy = *separate_[i];
    // The box grown by the swept shape's own box, as the trees test their nodes.
    const btVector3 bounds[2] = {proxy.node.volume.Mins() - aabbMax, proxy.node.volume.Maxs() - aabbMin};
    btScalar tmin = 1.0f;
    if (btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0.0f, callback.m_lambda_max))
      callback.process(&proxy);
  }
}

void SplitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
  btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
  const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
  for (std::size_t i = 0; i < separate_.size(); ++i)
    if (Intersect(separate_[i]->node.volume, box)) callback.process(separate_[i].get());
}

void SplitBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
  if (separate_.empty()) return;
  const bool trees = m_sets[DYNAMIC_SET].m_root || m_sets[FIXED_SET].m_root;
  for (std::size_t i = 0; i < separate_.size(); ++i) {
    const btDbvtVolume& own = separate_[i]->node.volume;
    if (i == 0 && !trees) {
      aabbMin = own.Mins();
      aabbMax = own.Maxs();
    } else {
      aabbMin.setMin(own.Mins());
      aabbMax.setMax(own.Maxs());
    }
  }
}

void SplitBroadphase::Resort(btCollisionWorld& world) {
  // Layers may have changed: count the separate bodies' layers again.
  layerCounts_.fill(0);
  layersPresent_ = 0;
  for (const auto& proxy : separate_) {
    proxy->layer = LayerOf(*proxy);
    if (layerCounts_[proxy->layer]++ == 0) ++layersPresent_;
  }
  std::vector<btCollisionObject*> moving;
  const btCollisionObjectArray& objects = world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* obj = objects[i];
    if (const btBroadphaseProxy* proxy = obj->getBroadphaseHandle(); proxy && IsSeparate(proxy) != isSeparate_(*obj))
      moving.push_back(obj);
  }
  for (btCollisionObject* obj : moving) world.refreshBroadphaseProxy(obj);
}

}  // namespace Engine::detail
