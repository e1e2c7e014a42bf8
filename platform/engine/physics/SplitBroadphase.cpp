// The broad phase with a tree of its own for bodies that pair with nothing of their kind.
#include "engine/physics/SplitBroadphase.h"

#include <utility>
#include <vector>

namespace Engine::detail {

namespace {

// Adds each overlapping pair of leaves found by a tree-against-tree walk, as Bullet's own
// passes do (a from the first tree, b from the second).
struct PairAdder final : btDbvt::ICollide {
  using btDbvt::ICollide::Process;
  explicit PairAdder(btDbvtBroadphase& bp) : broadphase(bp) {}
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    auto* pa = static_cast<btDbvtProxy*>(a->data);
    auto* pb = static_cast<btDbvtProxy*>(b->data);
    if (pa == pb) return;
    broadphase.m_paircache->addOverlappingPair(pa, pb);
    ++broadphase.m_newpairs;
  }
  btDbvtBroadphase& broadphase;
};

struct RayLeaves final : btDbvt::ICollide {
  using btDbvt::ICollide::Process;
  explicit RayLeaves(btBroadphaseRayCallback& cb) : callback(cb) {}
  void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
  btBroadphaseRayCallback& callback;
};

struct BoxLeaves final : btDbvt::ICollide {
  using btDbvt::ICollide::Process;
  explicit BoxLeaves(btBroadphaseAabbCallback& cb) : callback(cb) {}
  void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
  btBroadphaseAabbCallback& callback;
};

}  // namespace

SplitBroadphase::SplitBroadphase(btOverlappingPairCache* pairs, Predicate separate)
    : btDbvtBroadphase(pairs), isSeparate_(std::move(separate)) {}

SplitBroadphase::~SplitBroadphase() = default;

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                btDispatcher* dispatcher) {
  if (!userPtr || !isSeparate_(*static_cast<const btCollisionObject*>(userPtr)))
    return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                         collisionFilterMask, dispatcher);
  auto proxy = std::make_unique<btDbvtProxy>(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  proxy->stage = -1;
  proxy->m_uniqueId = ++m_gid;  // the same numbering as Bullet's own proxies
  proxy->leaf = tree_.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), proxy.get());
  btDbvtProxy* handle = proxy.get();
  separate_.emplace(handle, std::move(proxy));
  return handle;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  const auto it = separate_.find(proxy);
  if (it == separate_.end()) {
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
    return;
  }
  tree_.remove(it->second->leaf);
  m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
  separate_.erase(it);
  m_needcleanup = true;
}

void SplitBroadphase::setAabb(btBroadphaseProxy* absProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
  if (!IsSeparate(absProxy)) {
    btDbvtBroadphase::setAabb(absProxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  auto* proxy = static_cast<btDbvtProxy*>(absProxy);
  btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool moved = true;
  if (Intersect(proxy->leaf->volume, box)) {
    // A small move: the leaf keeps a margin ahead of the motion, as in Bullet's dynamic tree.
    const btVector3 delta = aabbMin - proxy->m_aabbMin;
    btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
    for (int axis = 0; axis < 3; ++axis)
      if (delta[axis] < 0) velocity[axis] = -velocity[axis];
    moved = tree_.update(proxy->leaf, box, velocity, gDbvtMargin);
  } else {
    tree_.update(proxy->leaf, box);
  }
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  if (moved) m_needcleanup = true;
}

void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
  if (!tree_.m_root) return;
  tree_.optimizeIncremental(1 + (tree_.m_leaves * m_dupdates) / 100);
  PairAdder adder(*this);
  if (m_sets[DYNAMIC_SET].m_root) tree_.collideTTpersistentStack(tree_.m_root, m_sets[DYNAMIC_SET].m_root, adder);
  if (m_sets[FIXED_SET].m_root) tree_.collideTTpersistentStack(tree_.m_root, m_sets[FIXED_SET].m_root, adder);
}

void SplitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
  btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
  if (!tree_.m_root) return;
  RayLeaves leaves(callback);
  tree_.rayTestInternal(tree_.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                        callback.m_lambda_max, aabbMin, aabbMax, rayStack_, leaves);
}

void SplitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
  btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
  if (!tree_.m_root) return;
  BoxLeaves leaves(callback);
  tree_.collideTV(tree_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), leaves);
}

void SplitBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
  if (!tree_.m_root) return;
  const btDbvtVolume& own = tree_.m_root->volume;
  if (m_sets[DYNAMIC_SET].m_root || m_sets[FIXED_SET].m_root) {
    aabbMin.setMin(own.Mins());
    aabbMax.setMax(own.Maxs());
  } else {
    aabbMin = own.Mins();
    aabbMax = own.Maxs();
  }
}

void SplitBroadphase::Resort(btCollisionWorld& world) {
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
