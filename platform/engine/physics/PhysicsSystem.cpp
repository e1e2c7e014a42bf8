// PhysicsSystem: the Bullet world behind colliders and bodies — structure updates, fixed
// steps, pose write-back and contact callbacks.
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/runtime/HeapReserve.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/Time.h"
#include "engine/runtime/World.h"

namespace Engine {
namespace detail {

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
Pose ShapePoseFromTransform(const Collider& c, Geom& geom) {
  const Transform& t = *c.transform();
  const Vector3 scale = t.lossyScale();
  geom = MakeGeom(c.localShape(), scale);
  return Pose{t.position(), t.rotation()} * Pose{ScaledCenter(c.localShape(), scale), IdentityRotation()};
}

btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }
Pose FromBt(const btTransform& t) { return {FromBt(t.getOrigin()), FromBt(t.getRotation())}; }

namespace {

Pose TransformPose(const Transform& t) { return {t.position(), t.rotation()}; }

}  // namespace

float DampingMemo::Get(float drag, float dt) {
  if (drag == lastDrag && dt == lastDt) return damping;
  lastDrag = drag;
  lastDt = dt;
  // Velocity shrinks by 1 / (1 + drag * dt) per step.
  damping = drag <= 0.0f || dt <= 0.0f ? 0.0f : std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
  return damping;
}

namespace {

bool SamePose(const Pose& a, const Pose& b) {
  constexpr float eps = 1e-5f;
  return glm::all(glm::lessThan(glm::abs(a.position - b.position), Vector3(eps))) &&
         std::abs(glm::dot(a.rotation, b.rotation)) > 1.0f - 1e-6f;
}

template <class T>
std::uint32_t TakeSlot(std::vector<std::unique_ptr<T>>& items, std::vector<std::uint32_t>& free) {
  if (!free.empty()) {
    const std::uint32_t s = free.back();
    free.pop_back();
    return s;
  }
  items.emplace_back();
  return static_cast<std::uint32_t>(items.size() - 1);
}

// Contact manifolds and pair algorithms come from pools made with the world; past the pools'
// size every new pair allocates (and first touches) memory of its own, which a blast creating
// some 20,000 pairs in one step pays in full. The pools take about 18 MB.
btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 16384;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
  return info;
}

}  // namespace

void DynamicsWorld::RemoveMany(const std::vector<btCollisionObject*>& objects, const std::vector<btCollisionObject*>& sorted) {
  int kept = 0;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (!std::binary_search(sorted.begin(), sorted.end(), static_cast<btCollisionObject*>(body)))
      m_nonStaticRigidBodies[kept++] = body;
  }
  m_nonStaticRigidBodies.resize(kept);
  for (btCollisionObject* obj : objects) btCollisionWorld::removeCollisionObject(obj);
}

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0.0f) {
      btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
      return;
    }
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.0f);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
      !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask))
    return false;
  const auto& a = *static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto& b = *static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  if (sys_.layersFiltered && !sys_.LayersCollide(a, b)) return false;
  return sys_.PairWanted(a, b);
}

PhysicsImpl::PhysicsImpl()
    : config(std::make_unique<btDefaultCollisionConfiguration>(PoolSizes())),
      dispatcher(std::make_unique<Dispatcher>(config.get())),
      pairCache(std::make_unique<PairCache>()),
      broadphase(std::make_unique<SplitBroadphase>(
          pairCache.get(), [this](const btCollisionObject& o) { return BroadphaseKind(o); })),
      solver(std::make_unique<Solver>()),
      world(std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get())),
      quietDispatcher(std::make_unique<btCollisionDispatcher>(config.get())),
      quietPairs(std::make_unique<btNullPairCache>()),
      quietBroadphase(std::make_unique<btDbvtBroadphase>(quietPairs.get())),
      quietWorld(std::make_unique<btCollisionWorld>(quietDispatcher.get(), quietBroadphase.get(), config.get())) {
  layerCollisions.fill(LayerMask::kAllLayers);
  pairCache->setOverlapFilterCallback(&pairFilter);
  dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &boxBoxAlgorithm);
  world->setGravity(btVector3(0.0f, -9.81f, 0.0f));
  // Static colliders are kept inactive, so the step only refreshes the boxes of moving objects.
  world->setForceUpdateAllAabbs(false);
  // With thousands of moving cubes, finding a moved box's new pairs in one pass per step is
  // cheaper than searching the trees each time a box is updated.
  broadphase->m_deferedcollide = true;
  quietBroadphase->m_deferedcollide = true;  // no pair search when a quiet trigger is added
}

PhysicsImpl::~PhysicsImpl() {
  // Anything left (components outliving the runtime's teardown) is detached from the world,
  // all in one batch.
  for (auto& b : bodies)
    if (b && b->body && b->inWorld) {
      b->inWorld = false;
      Retire({std::move(b->body), nullptr, nullptr, {}});
    }
  for (auto& c : colliders)
    if (c && c->object) {
      if (c->quiet)
        RemoveOwnObject(*c);
      else
        Retire({std::move(c->object), nullptr, nullptr, {}});
    }
  RemoveRetired();
  RemoveQuietRetired(quietRetiring.size());
  for (auto& c : colliders)
    if (c) c->collider->entry_ = nullptr;
  for (auto& b : bodies)
    if (b) b->rigidbody->entry_ = nullptr;
}

// ---- registration ----

void PhysicsImpl::AddCollider(Collider& c) {
  if (c.entry_) return;
  const std::uint32_t slot = TakeSlot(colliders, freeColliderSlots);
  auto entry = std::make_unique<ColliderEntry>();
  entry->collider = &c;
  entry->transform = c.transform();
  entry->serial = c.serial();
  entry->slot = slot;
  entry->system = this;
  c.entry_ = entry.get();
  Runtime::Current().world().WatchTransform(*c.transform());
  colliders[slot] = std::move(entry);
  colliders[slot]->dirty = false;
  MarkDirty(*colliders[slot]);
}

void PhysicsImpl::RemoveCollider(Collider& c) {
  ColliderEntry* e = c.entry_;
  if (!e) return;
  Detach(*e);
  c.entry_ = nullptr;
  const std::uint32_t slot = e->slot;
  colliders[slot].reset();
  freeColliderSlots.push_back(slot);
}

void PhysicsImpl::MarkDirty(ColliderEntry& e) {
  if (e.dirty) return;
  e.dirty = true;
  dirtyColliders.push_back(e.slot);
}

void PhysicsImpl::MarkDirty(BodyEntry& b) {
  if (b.dirty) return;
  b.dirty = true;
  dirtyBodies.push_back(b.slot);
}

// Depth first, each object's colliders in component order (inactive objects included): the
// order the colliders become a body's compound children in. A blast adding thousands of bodies
// calls this once per body, so it walks the components without a type search or a list.
void PhysicsImpl::MarkSubtreeDirty(Transform& root, BodyEntry* body) {
  // The owner of a collider on root's object is that object's first body (FindOwner's answer),
  // known here when no other body comes before the asking one.
  BodyEntry* first = nullptr;
  bool bodySeen = false;
  root.gameObject()->ForEachComponent([&](Component& c) {
    if (c.family() == ComponentFamily::Rigidbody) {
      if (BodyEntry* b = static_cast<Rigidbody&>(c).entry_; b && b->system == this && !bodySeen) {
        bodySeen = true;
        first = b == body ? b : nullptr;
      }
      return;
    }
    if (c.family() != ComponentFamily::Collider) return;
    if (Collider& collider = static_cast<Collider&>(c); collider.entry_) MarkDirty(*collider.entry_);
  });
  // An older hint is replaced too: with another body first it could name a body that came
  // later (a new body may take a freed one's slot and address).
  if (body)
    root.gameObject()->ForEachComponent([&](Component& c) {
      if (c.family() != ComponentFamily::Collider) return;
      if (ColliderEntry* e = static_cast<Collider&>(c).entry_) {
        e->ownerHint = first;
        e->ownerHintSlot = first ? first->slot : 0;
      }
    });
  for (Transform* child : root.children()) MarkSubtreeDirty(*child);
}

void PhysicsImpl::AddBody(Rigidbody& rb) {
  if (rb.entry_) return;
  const std::uint32_t slot = TakeSlot(bodies, freeBodySlots);
  auto entry = std::make_unique<BodyEntry>();
  entry->rigidbody = &rb;
  entry->transform = rb.transform();
  entry->slot = slot;
  entry->system = this;
  entry->dirty = false;
  rb.entry_ = entry.get();
  Runtime::Current().world().WatchTransform(*rb.transform());
  bodies[slot] = std::move(entry);
  MarkDirty(*bodies[slot]);
  MarkSubtreeDirty(*rb.transform(), bodies[slot].get());
}

void PhysicsImpl::RemoveBody(Rigidbody& rb) {
  BodyEntry* b = rb.entry_;
  if (!b) return;
  if (b->queuedExplosions > 0) Flush();  // its impulses land before its velocity is kept
  if (b->body) {
    rb.pendingVelocity_ = FromBt(b->body->getLinearVelocity());
    rb.pendingAngularVelocity_ = FromBt(b->body->getAngularVelocity());
  }
  std::vector<ColliderEntry*> members = b->colliders;
  members.insert(members.end(), b->triggers.begin(), b->triggers.end());
  // The colliders become static (or join an ancestor's body) at the next flush.
  for (ColliderEntry* c : members) {
    Detach(*c);
    MarkDirty(*c);
  }
  if (b->body && b->inWorld) Retire({std::move(b->body), nullptr, std::move(b->compound), std::move(b->retired)});
  b->inWorld = false;
  rb.entry_ = nullptr;
  const std::uint32_t slot = b->slot;
  bodies[slot].reset();
  freeBodySlots.push_back(slot);
}

BodyEntry* PhysicsImpl::FindOwner(const Collider& c) const {
  for (const Transform* t = c.transform(); t; t = t->parent()) {
    BodyEntry* found = nullptr;
    t->gameObject()->ForEachComponent([&](Component& c) {
      if (found || c.family() != ComponentFamily::Rigidbody) return;
      if (BodyEntry* b = static_cast<Rigidbody&>(c).entry_; b && b->system == this) found = b;
    });
    if (found) return found;
  }
  return nullptr;
}

BodyEntry* PhysicsImpl::TakeOwner(ColliderEntry& e) const {
  BodyEntry* hint = std::exchange(e.ownerHint, nullptr);
  // A hint is good while its body still stands in its slot on the collider's own object.
  if (hint && e.ownerHintSlot < bodies.size() && bodies[e.ownerHintSlot].get() == hint && hint->transform == e.transform)
    return hint;
  return FindOwner(*e.collider);
}

// ---- structure ----

void PhysicsImpl::Flush() {
  // Cached contact hooks hold while no component with a contact hook came or went.
  const std::uint64_t hookChanges = Runtime::Current().world().contactHooksChangeCount();
  if (hookChanges != seenHookChanges) {
    seenHookChanges = hookChanges;
    ++hooksEpoch;
  }
  if (const std::uint64_t layerChanges = Runtime::Current().world().layerChangeCount(); layerChanges != seenLayerChanges) {
    seenLayerChanges = layerChanges;
    RefreshLayers();
  }
  if (explosions.empty()) {
    ResolveDirty();
    return;
  }
  // Each explosion stands for a flush of its own just before it (its body must exist): those
  // flushes are replayed in order, each over the changes made before its explosion was asked
  // for, so that the world sees the same sequence of additions and removals as it would have.
  std::vector<QueuedExplosion> batch = std::exchange(explosions, {});
  std::vector<std::uint32_t> cs = std::exchange(dirtyColliders, {});
  std::vector<std::uint32_t> bs = std::exchange(dirtyBodies, {});
  std::size_t c0 = 0, b0 = 0;
  auto resolveUpTo = [&](std::size_t c1, std::size_t b1) {
    dirtyColliders.insert(dirtyColliders.end(), cs.begin() + static_cast<std::ptrdiff_t>(c0),
                          cs.begin() + static_cast<std::ptrdiff_t>(c1));
    dirtyBodies.insert(dirtyBodies.end(), bs.begin() + static_cast<std::ptrdiff_t>(b0),
                       bs.begin() + static_cast<std::ptrdiff_t>(b1));
    c0 = c1;
    b0 = b1;
    ResolveDirty();
  };
  for (const QueuedExplosion& e : batch) {
    if (e.colliderMark > c0 || e.bodyMark > b0) resolveUpTo(std::max(c0, e.colliderMark), std::max(b0, e.bodyMark));
    BodyEntry& b = *e.body;  // RemoveBody flushes first, so every queued body is still here
    --b.queuedExplosions;
    if (b.body) b.rigidbody->ApplyExplosionForce(e.force, e.centre, e.radius, e.upwardsModifier, e.mode);
  }
  resolveUpTo(cs.size(), bs.size());
}

void PhysicsImpl::ResolveDirty() {
  for (int pass = 0; pass < 8 && (!dirtyColliders.empty() || !dirtyBodies.empty()); ++pass) {
    // Resolving may mark more entries dirty: those go to the next pass.
    resolvingColliders.swap(dirtyColliders);
    dirtyColliders.clear();
    for (std::uint32_t s : resolvingColliders)
      if (ColliderEntry* e = colliders[s].get(); e && e->dirty) Resolve(*e);
    resolvingColliders.clear();
    resolvingBodies.swap(dirtyBodies);
    dirtyBodies.clear();
    for (std::uint32_t s : resolvingBodies)
      if (BodyEntry* b = bodies[s].get(); b && b->dirty) Rebuild(*b);
    resolvingBodies.clear();
  }
}

void PhysicsImpl::QueueExplosion(QueuedExplosion e) {
  ++e.body->queuedExplosions;
  e.colliderMark = dirtyColliders.size();
  e.bodyMark = dirtyBodies.size();
  explosions.push_back(e);
}

void PhysicsImpl::Resolve(ColliderEntry& e) {
  e.dirty = false;
  e.hooksEpoch = 0;
  Detach(e);
  e.trigger = e.collider->isTrigger();
  Attach(e, TakeOwner(e));
}

void PhysicsImpl::Detach(ColliderEntry& e) {
  if (!e.attached) return;
  if (BodyEntry* owner = e.owner) {
    std::erase(e.trigger ? owner->triggers : owner->colliders, &e);
    if (e.object) RemoveOwnObject(e);
    if (!e.trigger && e.shape) owner->retired.push_back(std::move(e.shape));
    MarkDirty(*owner);
  } else {
    RemoveOwnObject(e);
    if (e.inGrid) grid.Remove(e.slot);
    e.inGrid = false;
  }
  e.shape.reset();
  e.owner = nullptr;
  e.attached = false;
  e.childIndex = -1;
}

void PhysicsImpl::Attach(ColliderEntry& e, BodyEntry* owner) {
  const Collider& c = *e.collider;
  e.seen = e.transform->changeCount();
  e.attached = true;
  e.owner = owner;
  if (owner) {
    if (e.trigger) {
      e.pose = Inverse(TransformPose(*owner->transform)) * ShapePoseFromTransform(c, e.geom);
      e.shape = shapes.Get(e.geom);
      owner->triggers.push_back(&e);
      AddOwnObject(e, false);
    } else {
      owner->colliders.push_back(&e);  // its geometry, pose and shape are made by Rebuild
    }
    MarkDirty(*owner);
    return;
  }
  e.pose = ShapePoseFromTransform(c, e.geom);
  e.shape = shapes.Get(e.geom);
  e.quiet = e.trigger && !(ContactHooks(e) & kHookTriggerEnter);
  if (e.quiet) Runtime::Current().world().WatchContactHooks(*c.gameObject());
  AddOwnObject(e, true);
  e.aabb = GeomAabb(e.geom, e.pose);
  grid.Insert(e.slot, e.aabb);
  e.inGrid = true;
}

void PhysicsImpl::AddOwnObject(ColliderEntry& e, bool staticObject) {
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(e.shape.get());
  obj->setUserPointer(&e);
  obj->setUserIndex(kColliderObject);
  obj->setUserIndex2(PairLayer(e));
  int flags = staticObject ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
  if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj->setCollisionFlags(flags);
  if (staticObject) {
    obj->setWorldTransform(ToBt(e.pose));
    obj->setActivationState(ISLAND_SLEEPING);
    btCollisionWorld& target = e.quiet ? *quietWorld : static_cast<btCollisionWorld&>(*world);
    target.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  } else {
    const Pose frame = e.owner->body ? BodyFramePose(*e.owner) : TransformPose(*e.owner->transform);
    obj->setWorldTransform(ToBt(frame * e.pose));
    obj->setActivationState(DISABLE_DEACTIVATION);
    world->addCollisionObject(obj.get(), kKinematicGroup, btBroadphaseProxy::AllFilter);
  }
  e.object = std::move(obj);
}

void PhysicsImpl::RemoveOwnObject(ColliderEntry& e) {
  if (!e.object) return;
  if (e.quiet) {
    // Taken out of the query world a few thousand per step (see RemoveQuietRetired): a blast
    // turning thousands of standing cubes loose does not pay for all the tree removals at once.
    btCollisionObject& obj = *e.object;
    obj.setUserIndex(0);
    obj.setUserPointer(nullptr);
    if (btBroadphaseProxy* proxy = obj.getBroadphaseHandle()) {
      proxy->m_collisionFilterGroup = 0;  // rays and sweeps pass it by
      proxy->m_collisionFilterMask = 0;
    }
    quietRetiring.push_back({std::move(e.object), std::move(e.shape), nullptr, {}});
    e.quiet = false;
    if (quietRetiring.size() >= kMaxQuietRetiring) RemoveQuietRetired(quietRetiring.size());
    return;
  }
  Retire({std::move(e.object), std::move(e.shape), nullptr, {}});
}

void PhysicsImpl::RemoveQuietRetired(std::size_t count) {
  count = std::min(count, quietRetiring.size() - quietRetired);
  for (std::size_t i = quietRetired; i < quietRetired + count; ++i) {
    quietWorld->removeCollisionObject(quietRetiring[i].object.get());
    quietRetiring[i] = {};
  }
  quietRetired += count;
  if (quietRetired == quietRetiring.size()) {
    quietRetiring.clear();
    quietRetired = 0;
  }
}

void PhysicsImpl::Retire(RetiredObject r) {
  btCollisionObject& obj = *r.object;
  obj.setUserIndex(0);
  obj.setUserPointer(nullptr);
  obj.setCollisionFlags(obj.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // No group and no mask: rays, sweeps and new pairs pass it by.
  if (btBroadphaseProxy* proxy = obj.getBroadphaseHandle()) {
    proxy->m_collisionFilterGroup = 0;
    proxy->m_collisionFilterMask = 0;
  }
  retiring.push_back(std::move(r));
  // Without steps (edits only) the backlog would keep growing the broadphase trees.
  if (retiring.size() >= 1024) RemoveRetired();
}

void PhysicsImpl::RemoveRetired() {
  if (retiring.empty()) return;
  std::vector<btCollisionObject*> objects;
  std::vector<const btBroadphaseProxy*> proxies;
  objects.reserve(retiring.size());
  proxies.reserve(retiring.size());
  for (const RetiredObject& r : retiring) {
    objects.push_back(r.object.get());
    if (const btBroadphaseProxy* p = r.object->getBroadphaseHandle()) proxies.push_back(p);
  }
  // Sorted copies are for look-ups only: the world takes the objects out in the order they were
  // retired, since each removal reorders its object list (and address order changes per run).
  std::vector<btCollisionObject*> sorted = objects;
  std::sort(sorted.begin(), sorted.end());
  std::sort(proxies.begin(), proxies.end());
  // One scan of the pair cache for the whole batch, instead of two per object.
  struct DropPairs final : btOverlapCallback {
    explicit DropPairs(const std::vector<const btBroadphaseProxy*>& p) : proxies(p) {}
    bool processOverlap(btBroadphasePair& pair) override {
      return std::binary_search(proxies.begin(), proxies.end(), pair.m_pProxy0) ||
             std::binary_search(proxies.begin(), proxies.end(), pair.m_pProxy1);
    }
    const std::vector<const btBroadphaseProxy*>& proxies;
  } drop(proxies);
  pairCache->processAllOverlappingPairs(&drop, dispatcher.get());
  struct SkipCleanup {
    explicit SkipCleanup(PairCache& c) : cache(c) { cache.skipProxyCleanup = true; }
    ~SkipCleanup() { cache.skipProxyCleanup = false; }
    SkipCleanup(const SkipCleanup&) = delete;
    SkipCleanup& operator=(const SkipCleanup&) = delete;
    PairCache& cache;
  } skip(*pairCache);
  world->RemoveMany(objects, sorted);
  retiring.clear();
}

std::uint32_t PhysicsImpl::ContactHooks(ColliderEntry& e) {
  if (e.hooksEpoch != hooksEpoch) {
    std::uint32_t h = e.collider->gameObject()->contactHooks();
    if (e.owner) h |= e.owner->rigidbody->gameObject()->contactHooks();
    e.hooks = h;
    e.hooksEpoch = hooksEpoch;
  }
  return e.hooks;
}

std::uint32_t PhysicsImpl::ContactHooks(BodyEntry& b) {
  if (b.hooksEpoch != hooksEpoch) {
    std::uint32_t h = b.rigidbody->gameObject()->contactHooks();
    for (ColliderEntry* c : b.colliders) h |= c->collider->gameObject()->contactHooks();
    b.hooks = h;
    b.hooksEpoch = hooksEpoch;
  }
  return b.hooks;
}

void PhysicsImpl::SetLayerCollision(int layer1, int layer2, bool collide) {
  if (LayersCollide(layer1, layer2) == collide) return;
  const std::uint32_t bit1 = 1u << layer1, bit2 = 1u << layer2;
  layerCollisions[layer1] = collide ? layerCollisions[layer1] | bit2 : layerCollisions[layer1] & ~bit2;
  layerCollisions[layer2] = collide ? layerCollisions[layer2] | bit1 : layerCollisions[layer2] & ~bit1;
  layersFiltered = std::any_of(layerCollisions.begin(), layerCollisions.end(),
                               [](std::uint32_t row) { return row != LayerMask::kAllLayers; });
  // Pairs found before the change: refused ones are dropped before the next step; newly allowed
  // ones are found by the broad phase as it goes.
  if (!collide) refilterPairs = true;
  if (layer1 == layer2) resortBroadphase = true;
}

SplitBroadphase::Kind PhysicsImpl::BroadphaseKind(const btCollisionObject& o) const {
  if (o.getUserIndex() != kBodyObject || o.isStaticOrKinematicObject()) return SplitBroadphase::Kind::Tree;
  const auto layer = static_cast<unsigned>(o.getUserIndex2());
  return layer < LayerMask::kLayerCount && !LayersCollide(static_cast<int>(layer), static_cast<int>(layer))
             ? SplitBroadphase::Kind::Separate
             : SplitBroadphase::Kind::Crowd;
}

int PhysicsImpl::PairLayer(const ColliderEntry& e) {
  const GameObject* go = e.owner && !e.trigger ? e.owner->rigidbody->gameObject() : e.collider->gameObject();
  return go->layer();
}

bool PhysicsImpl::LayersCollide(const btCollisionObject& a, const btCollisionObject& b) const {
  // The pair layer is kept in the object's second user index (see RefreshLayers).
  const auto la = static_cast<unsigned>(a.getUserIndex2()), lb = static_cast<unsigned>(b.getUserIndex2());
  return la >= LayerMask::kLayerCount || lb >= LayerMask::kLayerCount ||
         LayersCollide(static_cast<int>(la), static_cast<int>(lb));
}

void PhysicsImpl::RefreshLayers() {
  for (auto& c : colliders)
    if (c && c->object) c->object->setUserIndex2(PairLayer(*c));
  for (auto& b : bodies)
    if (b && b->body) b->body->setUserIndex2(b->rigidbody->gameObject()->layer());
  // Pairs found under the old layers may now be refused.
  if (layersFiltered) refilterPairs = true;
  resortBroadphase = true;
}

void PhysicsImpl::DropRefusedPairs() {
  refilterPairs = false;
  struct Refused final : btOverlapCallback {
    explicit Refused(const PhysicsImpl& s) : sys(s) {}
    bool processOverlap(btBroadphasePair& pair) override {
      return !sys.LayersCollide(*static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject),
                                *static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    }
    const PhysicsImpl& sys;
  } refused(*this);
  pairCache->processAllOverlappingPairs(&refused, dispatcher.get());
}

bool PhysicsImpl::PairWanted(const btCollisionObject& a, const btCollisionObject& b) {
  auto trigger = [](const btCollisionObject& o) {
    return o.getUserIndex() == kColliderObject && static_cast<const ColliderEntry*>(o.getUserPointer())->trigger;
  };
  if (!trigger(a) && !trigger(b)) return true;
  auto hooks = [this](const btCollisionObject& o) -> std::uint32_t {
    if (o.getUserIndex() == kColliderObject) return ContactHooks(*static_cast<ColliderEntry*>(o.getUserPointer()));
    if (o.getUserIndex() == kBodyObject) return ContactHooks(*static_cast<BodyEntry*>(o.getUserPointer()));
    return kHookAll;
  };
  return ((hooks(a) | hooks(b)) & kHookTriggerEnter) != 0;
}

void PhysicsImpl::Rebuild(BodyEntry& b) {
  b.dirty = false;
  b.hooksEpoch = 0;
  const Pose frame = TransformPose(*b.transform);
  const Pose inverseFrame = Inverse(frame);
  Vector3 com(0.0f);
  float volume = 0.0f;
  for (ColliderEntry* c : b.colliders) {
    c->pose = inverseFrame * ShapePoseFromTransform(*c->collider, c->geom);
    const float v = std::max(c->geom.Volume(), 1e-6f);
    com += c->pose.position * v;
    volume += v;
  }
  if (volume > 0.0f) com /= volume;

  // A lone, unrotated shape is used directly: Bullet's convex-convex paths are much cheaper
  // than its compound ones (and no compound needs building).
  const bool single = b.colliders.size() == 1 && std::abs(b.colliders.front()->pose.rotation.w) > 1.0f - 1e-6f;
  std::unique_ptr<btCompoundShape> compound;
  if (!single) compound = std::make_unique<btCompoundShape>(b.colliders.size() > 8);
  std::vector<SharedShape> old = std::move(b.retired);
  b.retired.clear();
  for (std::size_t i = 0; i < b.colliders.size(); ++i) {
    ColliderEntry* c = b.colliders[i];
    SharedShape shape = shapes.Get(c->geom);
    if (compound) compound->addChildShape(ToBt(Pose{c->pose.position - com, c->pose.rotation}), shape.get());
    c->childIndex = static_cast<int>(i);
    if (c->shape) old.push_back(std::move(c->shape));
    c->shape = std::move(shape);
  }
  btCollisionShape* shape = single ? b.colliders.front()->shape.get() : compound.get();
  if (!b.body) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyObject);
    b.body->setLinearVelocity(ToBt(b.rigidbody->pendingVelocity_));
    b.body->setAngularVelocity(ToBt(b.rigidbody->pendingAngularVelocity_));
  } else if (b.inWorld) {
    world->removeRigidBody(b.body.get());
    b.inWorld = false;
  }
  b.body->setCollisionShape(shape);
  b.compound = std::move(compound);
  old.clear();  // the previous compound is gone, so its child shapes may go too
  b.centerOfMass = com;
  const btTransform t = ToBt(frame * Pose{com, IdentityRotation()});
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  ApplyBodySettings(b);
  b.body->setUserIndex2(b.rigidbody->gameObject()->layer());
  const bool kinematic = b.rigidbody->isKinematic();
  world->addRigidBody(b.body.get(), kinematic ? kKinematicGroup : btBroadphaseProxy::DefaultFilter,
                      btBroadphaseProxy::AllFilter);
  b.inWorld = true;
  b.seen = b.transform->changeCount();
  for (ColliderEntry* c : b.colliders) c->seen = c->transform->changeCount();
  for (ColliderEntry* c : b.triggers) {
    c->object->setWorldTransform(ToBt(frame * c->pose));
    world->updateSingleAabb(c->object.get());
  }
}

void PhysicsImpl::ApplyBodySettings(BodyEntry& b) {
  if (!b.body) return;
  const Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  const bool kinematic = rb.isKinematic();
  const float mass = kinematic ? 0.0f : std::max(rb.mass(), 1e-7f);
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    const btCollisionShape* shape = body.getCollisionShape();
    if (shape && (!b.compound || shape != b.compound.get() || b.compound->getNumChildShapes() > 0))
      shape->calculateLocalInertia(mass, inertia);
    else
      inertia = btVector3(1, 1, 1) * (0.1f * mass);
  }
  body.setMassProps(mass, inertia);
  body.updateInertiaTensor();
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  if (kinematic) {
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else if (body.getActivationState() == DISABLE_DEACTIVATION) {
    body.forceActivationState(ACTIVE_TAG);
  }
  if (rb.useGravity() && !kinematic) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(world->getGravity());
  } else {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  body.setDamping(linearDamping.Get(rb.drag(), fixedDt), angularDamping.Get(rb.angularDrag(), fixedDt));
  const float speed = std::sqrt(2.0f * std::max(rb.sleepThreshold(), 0.0f));
  body.setSleepingThresholds(speed, speed);
}

// ---- transforms ----

Pose PhysicsImpl::BodyFramePose(const BodyEntry& b) const {
  const Pose p = FromBt(b.body->getWorldTransform());
  return {p.position - p.rotation * b.centerOfMass, p.rotation};
}

Pose PhysicsImpl::WorldPose(const ColliderEntry& e) const {
  if (e.owner && e.owner->body) return BodyFramePose(*e.owner) * e.pose;
  return e.pose;
}

void PhysicsImpl::ApplyStaticPose(ColliderEntry& e) {
  e.object->setWorldTransform(ToBt(e.pose));
  (e.quiet ? *quietWorld : static_cast<btCollisionWorld&>(*world)).updateSingleAabb(e.object.get());
  e.aabb = GeomAabb(e.geom, e.pose);
  grid.Update(e.slot, e.aabb);
}

void PhysicsImpl::SyncTransforms() {
  Flush();
  // Only the transforms that changed since the last sync (the world reports watched ones).
  Runtime::Current().world().TakeChangedTransforms(changedTransforms);
  if (changedTransforms.empty()) return;
  // Bodies first: a collider's pose in its body is taken relative to the body's transform.
  for (Transform* t : changedTransforms)
    t->gameObject()->ForEachComponent([this](Component& c) {
      if (c.family() != ComponentFamily::Rigidbody) return;
      if (BodyEntry* b = static_cast<Rigidbody&>(c).entry_; b && b->system == this && b->body) SyncBody(*b);
    });
  for (Transform* t : changedTransforms)
    t->gameObject()->ForEachComponent([this](Component& c) {
      if (c.family() != ComponentFamily::Collider) return;
      if (ColliderEntry* e = static_cast<Collider&>(c).entry_; e && e->system == this) SyncCollider(*e);
    });
  Flush();
}

void PhysicsImpl::SyncBody(BodyEntry& b) {
  const std::uint64_t cc = b.transform->changeCount();
  if (cc == b.seen) return;
  b.seen = cc;
  const Pose frame = TransformPose(*b.transform);
  const btTransform bt = ToBt(frame * Pose{b.centerOfMass, IdentityRotation()});
  b.body->setWorldTransform(bt);
  if (!b.rigidbody->isKinematic()) {
    b.body->setInterpolationWorldTransform(bt);
    b.body->activate(true);
  }
  world->updateSingleAabb(b.body.get());
}

void PhysicsImpl::SyncCollider(ColliderEntry& e) {
  if (!e.attached || e.dirty) return;
  const std::uint64_t cc = e.transform->changeCount();
  if (cc == e.seen) return;
  e.seen = cc;
  Geom geom;
  const Pose pose = ShapePoseFromTransform(*e.collider, geom);
  if (BodyEntry* owner = e.owner) {
    const Pose local = Inverse(TransformPose(*owner->transform)) * pose;
    if (geom != e.geom) {
      MarkDirty(e);
    } else if (!SamePose(local, e.pose)) {
      e.pose = local;
      if (e.trigger) {
        e.object->setWorldTransform(ToBt(pose));
        world->updateSingleAabb(e.object.get());
      } else {
        MarkDirty(*owner);
      }
    } else if (e.trigger) {
      e.object->setWorldTransform(ToBt(pose));
      world->updateSingleAabb(e.object.get());
    }
  } else if (geom != e.geom) {
    MarkDirty(e);
  } else {
    e.pose = pose;
    ApplyStaticPose(e);
  }
}

void PhysicsImpl::PlaceTriggers(BodyEntry& b, const Pose& frame) {
  for (ColliderEntry* c : b.triggers) {
    c->object->setWorldTransform(ToBt(frame * c->pose));
    world->updateSingleAabb(c->object.get());
  }
}

void PhysicsImpl::WriteBody(BodyEntry& b) {
  const Pose frame = BodyFramePose(b);
  b.transform->SetPositionAndRotation(frame.position, frame.rotation);
  PlaceTriggers(b, frame);
  // Its colliders' transforms moved with it but are not reported; should a script move one
  // later, the sync compares its pose with the body's anyway.
  b.seen = b.transform->changeCount();
}

void PhysicsImpl::WriteBack() {
  // The poses written here come from the simulation: nothing to report back to it.
  World& sceneWorld = Runtime::Current().world();
  sceneWorld.PauseTransformReports(true);
  struct Resume {
    World& w;
    ~Resume() { w.PauseTransformReports(false); }
  } resume{sceneWorld};
  bool movedParents = false;  // a moved body has child objects, which may carry bodies too
  // The Bullet body's own flags stand for the component's here: the flush before the step
  // brought them in line, and no callback has run since.
  for (auto& bp : bodies) {
    BodyEntry* b = bp.get();
    if (!b || !b->body || b->body->isKinematicObject() || !b->body->isActive()) continue;
    WriteBody(*b);
    movedParents = movedParents || b->transform->childCount() > 0;
  }
  // A body below a moved one was carried along with its parent's transform: a simulated one
  // takes its own pose back, a kinematic one goes where it was carried (with its triggers).
  for (int pass = 0; movedParents && pass < 8; ++pass) {
    movedParents = false;
    for (auto& bp : bodies) {
      BodyEntry* b = bp.get();
      if (!b || !b->body || b->transform->changeCount() == b->seen) continue;
      if (b->body->isKinematicObject()) {
        SyncBody(*b);
        PlaceTriggers(*b, BodyFramePose(*b));
      } else {
        WriteBody(*b);
        movedParents = movedParents || b->transform->childCount() > 0;
      }
    }
  }
}

// ---- step and contacts ----

double PhysicsImpl::Step(float dt) {
  if (dt != fixedDt) {
    // Damping is worked out per step length: bodies made for another one are brought in line.
    fixedDt = dt;
    for (auto& b : bodies)
      if (b) ApplyBodySettings(*b);
  }
  WakeListeningQuietTriggers();
  SyncTransforms();
  RemoveRetired();
  RemoveQuietRetired(kQuietRemovalsPerStep);
  if (refilterPairs) DropRefusedPairs();
  if (resortBroadphase) {
    resortBroadphase = false;
    broadphase->Resort(*world);
  }
  FindQuietTouches();
  for (auto& bp : bodies)
    if (BodyEntry* b = bp.get(); b && b->body) b->preStepVelocity = FromBt(b->body->getLinearVelocity());
  const auto start = std::chrono::steady_clock::now();
  world->stepSimulation(dt, 0, dt);
  const double simulated = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  WriteBack();
  CollectAndDispatchContacts();
  return simulated;
}

void PhysicsImpl::WakeListeningQuietTriggers() {
  Runtime::Current().world().TakeContactHookGains(hookGains);
  for (GameObject* go : hookGains) {
    if (!(go->contactHooks() & kHookTriggerEnter)) continue;
    go->ForEachComponent([this](Component& c) {
      if (c.family() != ComponentFamily::Collider) return;
      if (ColliderEntry* e = static_cast<Collider&>(c).entry_; e && e->system == this && e->quiet) MarkDirty(*e);
    });
  }
}

void PhysicsImpl::FindQuietTouches() {
  quietTouches.clear();
  auto probe = [this](ColliderEntry& c) {
    const Pose pose = WorldPose(c);
    const Aabb box = GeomAabb(c.geom, pose);
    const std::uint32_t layers = layerCollisions[PairLayer(c)];
    grid.Query(box, [&](std::uint32_t slot) {
      const ColliderEntry* s = colliders[slot].get();
      if (!s || !s->quiet || !s->aabb.Overlaps(box)) return;
      if (!((layers >> PairLayer(*s)) & 1u) || !GeomsOverlap(c.geom, pose, s->geom, s->pose)) return;
      if (c.serial < s->serial)
        quietTouches.push_back({{c.serial, s->serial}, c.collider, s->collider});
      else
        quietTouches.push_back({{s->serial, c.serial}, s->collider, c.collider});
    });
  };
  for (auto& bp : bodies) {
    BodyEntry* b = bp.get();
    if (!b || !b->body || !b->inWorld) continue;
    // The same listeners PairWanted asks for: the body's object and its solid colliders' objects
    // for its compound, each trigger's own object and the body's for that trigger.
    if (!b->colliders.empty() && (ContactHooks(*b) & kHookTriggerEnter))
      for (ColliderEntry* c : b->colliders) probe(*c);
    for (ColliderEntry* c : b->triggers)
      if (c->object && (ContactHooks(*c) & kHookTriggerEnter)) probe(*c);
  }
  std::sort(quietTouches.begin(), quietTouches.end(),
            [](const QuietTouch& x, const QuietTouch& y) { return x.key < y.key; });
}

ColliderEntry* PhysicsImpl::EntryOf(const btCollisionObject* obj, int childIndex) {
  if (!obj) return nullptr;
  if (obj->getUserIndex() == kColliderObject) return static_cast<ColliderEntry*>(obj->getUserPointer());
  if (obj->getUserIndex() != kBodyObject) return nullptr;
  const auto* b = static_cast<const BodyEntry*>(obj->getUserPointer());
  if (childIndex >= 0 && childIndex < static_cast<int>(b->colliders.size()))
    return b->colliders[static_cast<std::size_t>(childIndex)];
  if (b->colliders.size() == 1) return b->colliders.front();
  return nullptr;
}

Collider* PhysicsImpl::ColliderOf(const btCollisionObject* obj, int childIndex) const {
  const ColliderEntry* e = EntryOf(obj, childIndex);
  return e ? e->collider : nullptr;
}

bool PhysicsImpl::Accepts(const Collider& c, std::uint32_t mask) const {
  return LayerMask(mask).Contains(c.gameObject()->layer());
}

namespace {

// Contact hooks overridden on the objects Deliver would call for `self`.
std::uint32_t DeliveryHooks(const Collider& self) {
  std::uint32_t hooks = self.gameObject()->contactHooks();
  if (Rigidbody* rb = self.attachedRigidbody(); rb && rb->gameObject() != self.gameObject())
    hooks |= rb->gameObject()->contactHooks();
  return hooks;
}

// Calls `hook` on every component of the collider's object and, when different, of its body's.
template <class Hook>
void Deliver(Collider& self, Hook&& hook) {
  Ref<GameObject> targets[2] = {self.gameObject(), nullptr};
  if (Rigidbody* rb = self.attachedRigidbody(); rb && rb->gameObject() != self.gameObject())
    targets[1] = rb->gameObject();
  for (const Ref<GameObject>& target : targets) {
    GameObject* go = target.get();
    if (!go) continue;
    std::vector<Ref<Component>> components;
    for (Component* c : go->components()) components.emplace_back(c);
    for (const Ref<Component>& ref : components) {
      Component* c = ref.get();
      if (!c) continue;
      try {
        hook(*c);
      } catch (...) {
        Debug::LogException(std::current_exception(), c);
      }
    }
  }
}

}  // namespace

void PhysicsImpl::CollectAndDispatchContacts() {
  auto velocityOf = [](const Collider* c) {
    const ColliderEntry* e = c->entry_;
    return e && e->owner ? e->owner->preStepVelocity : Vector3(0.0f);
  };
  // A pair of colliders touching: one item per contact point, or one for a whole manifold when
  // each side is a single collider (every point then maps to the same pair).
  std::vector<ContactItem>& items = contactItems;
  items.clear();
  // Works from our records and Bullet's objects alone: the components are not touched for the
  // thousands of pairs of a cloud of debris.
  auto consider = [&](const btPersistentManifold& m, ColliderEntry* e0, ColliderEntry* e1, int manifold, int point) {
    if (!e0 || !e1 || e0 == e1) return;
    if (!e0->owner && !e1->owner) return;
    if (e0->owner && e0->owner == e1->owner) return;
    if (!e0->trigger && !e1->trigger) {
      // Solid colliders of bodies are their body's Bullet object, whose flags say kinematic.
      const bool dynamic0 = e0->owner && !m.getBody0()->isKinematicObject();
      const bool dynamic1 = e1->owner && !m.getBody1()->isKinematicObject();
      if (!dynamic0 && !dynamic1) return;
    }
    const ContactKey key = e0->serial < e1->serial ? ContactKey{e0->serial, e1->serial} : ContactKey{e1->serial, e0->serial};
    items.push_back({key, static_cast<std::uint32_t>(items.size()), manifold, point, nullptr, e0, e1});
  };
  auto single = [](const btCollisionObject* o) {
    return o->getUserIndex() == kColliderObject ||
           (o->getUserIndex() == kBodyObject && static_cast<const BodyEntry*>(o->getUserPointer())->colliders.size() == 1);
  };
  const int manifolds = dispatcher->getNumManifolds();
  btPersistentManifold* const* all = dispatcher->getInternalManifoldPointer();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold& m = *all[i];
    const int points = m.getNumContacts();
    if (points == 0) continue;
    if (single(m.getBody0()) && single(m.getBody1())) {
      consider(m, EntryOf(m.getBody0(), -1), EntryOf(m.getBody1(), -1), i, kWholeManifold);
      continue;
    }
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m.getContactPoint(j);
      consider(m, EntryOf(m.getBody0(), pt.m_index0), EntryOf(m.getBody1(), pt.m_index1), i, j);
    }
  }
  for (const QuietTouch& q : quietTouches)
    items.push_back({q.key, static_cast<std::uint32_t>(items.size()), -1, -1, &q, nullptr, nullptr});
  // By pair, and in the order found within a pair.
  std::sort(items.begin(), items.end(), [](const ContactItem& a, const ContactItem& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
  });
  std::vector<ContactKey>& touchingNow = touchingNext;
  touchingNow.clear();
  std::vector<PairRecord> enters;
  // The last step's pairs are in key order too: one cursor walks them alongside.
  auto before = touching.cbegin();
  for (std::size_t i = 0; i < items.size();) {
    std::size_t end = i;
    while (end < items.size() && items[end].key == items[i].key) ++end;
    const ContactKey key = items[i].key;
    touchingNow.push_back(key);
    while (before != touching.cend() && *before < key) ++before;
    if (before == touching.cend() || *before != key) {
      PairRecord rec;
      for (std::size_t k = i; k < end; ++k) {
        if (const QuietTouch* q = items[k].quiet) {
          if (!rec.a) {
            rec.a = q->a;
            rec.b = q->b;
            rec.trigger = true;
          }
          continue;
        }
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(items[k].manifold);
        const ColliderEntry* e0 = items[k].e0;
        const ColliderEntry* e1 = items[k].e1;
        const bool firstIs0 = e0->serial < e1->serial;
        if (!rec.a) {
          rec.a = firstIs0 ? e0->collider : e1->collider;
          rec.b = firstIs0 ? e1->collider : e0->collider;
          rec.trigger = e0->trigger || e1->trigger;
        }
        if (rec.trigger) continue;
        const bool whole = items[k].point == kWholeManifold;
        for (int j = whole ? 0 : items[k].point; j < (whole ? m->getNumContacts() : items[k].point + 1); ++j) {
          const btManifoldPoint& pt = m->getContactPoint(j);
          // Bullet's normal points from body 1 towards body 0.
          const Vector3 normal = FromBt(pt.m_normalWorldOnB);
          ContactPoint cp;
          cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
          cp.normal = firstIs0 ? normal : -normal;
          cp.separation = pt.getDistance();
          cp.thisCollider = rec.a;
          cp.otherCollider = rec.b;
          rec.contacts.push_back(cp);
        }
      }
      enters.push_back(std::move(rec));
    }
    i = end;
  }
  touching.swap(touchingNext);
  quietTouches.clear();  // its collider pointers are only good until the callbacks run

  for (PairRecord& rec : enters) {
    for (int side = 0; side < 2; ++side) {
      const Ref<Collider>& selfRef = side == 0 ? rec.a : rec.b;
      const Ref<Collider>& otherRef = side == 0 ? rec.b : rec.a;
      Collider* self = selfRef.get();
      if (!self || !otherRef) continue;
      // Nobody there overrides the hook: calling the defaults would do nothing.
      if (!(DeliveryHooks(*self) & (rec.trigger ? kHookTriggerEnter : kHookCollisionEnter))) continue;
      if (rec.trigger) {
        Deliver(*self, [&](Component& c) {
          if (Collider* other = otherRef.get()) c.OnTriggerEnter(*other);
        });
        continue;
      }
      Collision collision;
      Collider* other = otherRef.get();
      collision.collider = other;
      collision.rigidbody = other->attachedRigidbody();
      collision.gameObject = other->gameObject();
      collision.transform = other->transform();
      collision.relativeVelocity = velocityOf(other) - velocityOf(self);
      for (const ContactPoint& cp : rec.contacts) {
        ContactPoint mine = cp;
        if (side == 1) {
          mine.normal = -cp.normal;
          mine.thisCollider = self;
          mine.otherCollider = other;
        }
        collision.contacts.push_back(mine);
      }
      Deliver(*self, [&](Component& c) {
        if (otherRef) c.OnCollisionEnter(collision);
      });
    }
  }
}

}  // namespace detail

// ---- subsystem ----

PhysicsSystem::PhysicsSystem(Runtime& runtime) : runtime_(runtime), impl_(std::make_unique<detail::PhysicsImpl>()) {
  handler_ = runtime_.AddFrameHandler(FramePhase::FixedStep, [this] { Step(runtime_.time().fixedDeltaTime); });
}

PhysicsSystem::~PhysicsSystem() { runtime_.RemoveFrameHandler(handler_); }

PhysicsSystem& PhysicsSystem::Current() { return Runtime::Current().Subsystem<PhysicsSystem>(); }

void PhysicsSystem::Step(float dt) { simulationSeconds_ += impl_->Step(dt); }
void PhysicsSystem::Sync() { impl_->SyncTransforms(); }

void PhysicsSystem::ReserveBodies(std::size_t count) {
  // What a box body takes with its shape, Bullet objects and records, measured, with room.
  constexpr std::size_t kBytesPerBody = 2048;
  ReserveHeap(count * kBytesPerBody);
}

Vector3 PhysicsSystem::gravity() const { return detail::FromBt(impl_->world->getGravity()); }

void PhysicsSystem::SetGravity(const Vector3& g) {
  impl_->world->setGravity(detail::ToBt(g));
  for (auto& b : impl_->bodies)
    if (b && b->body && b->rigidbody->useGravity() && !b->rigidbody->isKinematic()) {
      b->body->setGravity(detail::ToBt(g));
      b->body->activate(true);
    }
}

}  // namespace Engine
