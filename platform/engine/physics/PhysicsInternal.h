// Internal state of the physics world, shared by the physics sources only; this is the one
// header that sees Bullet (never include it outside platform/engine/physics).
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/BoxBoxAlgorithm.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Dispatcher.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/PairCache.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeCache.h"
#include "engine/physics/Solver.h"
#include "engine/physics/SplitBroadphase.h"
#include "engine/physics/StaticGrid.h"

namespace Engine::detail {

struct BodyEntry;
struct PhysicsImpl;

// Which of our records a Bullet object belongs to (its user index).
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

// Collision filter group of kinematic bodies and of triggers carried by bodies: they pair
// with static colliders (unlike Bullet's default for kinematic objects).
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;

struct ColliderEntry {
  Collider* collider = nullptr;
  Transform* transform = nullptr;
  std::uint64_t serial = 0;
  BodyEntry* owner = nullptr;  // null: static
  bool attached = false;       // has its Bullet object / compound child
  bool dirty = true;           // owner or shape to be re-resolved at the next flush
  bool trigger = false;
  Geom geom;
  Pose pose;       // world pose (own object), or pose in the owner's body frame (compound child)
  std::uint64_t seen = 0;      // transform changeCount last applied
  SharedShape shape;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  std::uint32_t slot = 0;      // index in PhysicsImpl::colliders
  PhysicsImpl* system = nullptr;
  bool inGrid = false;
  // A static trigger nobody listens to: its object lives in the query world only, and its
  // trigger events come from PhysicsImpl::FindQuietTouches instead of Bullet's pairs.
  bool quiet = false;
  Aabb aabb;                   // world box of a static collider
  int childIndex = -1;         // in the owner's compound
  // The first body on the collider's own object when that body last marked it (see
  // MarkSubtreeDirty): spares the search for the owner at the next resolve, if still there.
  BodyEntry* ownerHint = nullptr;
  std::uint32_t ownerHintSlot = 0;
  std::uint64_t hooksEpoch = 0;  // PhysicsImpl::hooksEpoch when `hooks` was taken
  std::uint32_t hooks = 0;       // contact hooks of the objects its contacts are delivered to
};

struct BodyEntry {
  Rigidbody* rigidbody = nullptr;
  Transform* transform = nullptr;
  std::uint32_t slot = 0;
  PhysicsImpl* system = nullptr;
  bool dirty = true;
  bool inWorld = false;
  std::uint64_t seen = 0;
  Vector3 centerOfMass{0.0f};  // in the body's frame (the transform's, without scale)
  std::vector<ColliderEntry*> colliders;  // solid ones: compound children in this order
  std::vector<ColliderEntry*> triggers;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<SharedShape> retired;  // shapes still referenced by the compound
  Vector3 preStepVelocity{0.0f};
  std::uint32_t queuedExplosions = 0;  // in PhysicsImpl::explosions, not applied yet
  std::uint64_t hooksEpoch = 0;
  std::uint32_t hooks = 0;  // contact hooks of its object and of its solid colliders' objects
};

// A Bullet object taken out of use, with the shapes it still references. It stays in the world,
// invisible to queries and to new pairs, until the next step removes all of them in one pass.
struct RetiredObject {
  std::unique_ptr<btCollisionObject> object;
  SharedShape shape;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<SharedShape> shapes;
};

// Dynamics world that can drop many objects at once (one pass over its body list) and whose
// broad-phase boxes are always current: every pose change between steps refreshes its own box,
// and the step refreshes the moved bodies' boxes right after moving them (instead of at the
// start of the next step), so queries between steps see where things are.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // Removes `objects` in their order (`sorted`: the same, by address); their pairs must already
  // be gone from the pair cache.
  void RemoveMany(const std::vector<btCollisionObject*>& objects, const std::vector<btCollisionObject*>& sorted);
  void updateAabbs() override {}

 protected:
  void integrateTransforms(btScalar timeStep) override {
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    btCollisionWorld::updateAabbs();
  }
  // Predictive contacts are made only for bodies with a continuous-collision threshold; without
  // any, the per-body motion prediction of the base would be thrown away.
  void createPredictiveContacts(btScalar timeStep) override;
};

// Broadphase filter: the usual group/mask test, then trigger pairs only when someone listens.
struct PairFilter final : btOverlapFilterCallback {
  explicit PairFilter(PhysicsImpl& sys) : sys_(sys) {}
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

 private:
  PhysicsImpl& sys_;
};

// A listening collider carried by a body overlapping a quiet trigger, found before a step.
struct QuietTouch {
  std::pair<std::uint64_t, std::uint64_t> key;  // serials, smaller first
  Collider* a = nullptr;                        // the collider with the smaller serial
  Collider* b = nullptr;
};

// An explosion impulse asked for before its body's next flush; applied, in the order asked, at
// the end of that flush.
struct QueuedExplosion {
  BodyEntry* body = nullptr;
  float force = 0.0f;
  Vector3 centre{0.0f};
  float radius = 0.0f;
  float upwardsModifier = 0.0f;
  ForceMode mode = ForceMode::Force;
  std::size_t colliderMark = 0;  // dirty colliders and bodies marked before it was asked for
  std::size_t bodyMark = 0;
};

using ContactKey = std::pair<std::uint64_t, std::uint64_t>;  // collider serials, smaller first

// A touching pair of colliders found after a step: one contact point of a manifold, every point
// of one (kWholeManifold), or one of our own trigger overlaps.
constexpr int kWholeManifold = -2;
struct ContactItem {
  ContactKey key;
  std::uint32_t order = 0;  // as found
  int manifold = -1;
  int point = -1;
  const QuietTouch* quiet = nullptr;
  const ColliderEntry* e0 = nullptr;  // the point's colliders, on Bullet's body 0 and body 1
  const ColliderEntry* e1 = nullptr;
};

struct PairRecord {
  Ref<Collider> a;
  Ref<Collider> b;
  bool trigger = false;
  std::vector<ContactPoint> contacts;  // seen from a
};

// Bullet damping from a drag coefficient at a step length, remembered for the last pair asked:
// the bodies a blast makes share their drags, so the power is worked out once for all of them.
struct DampingMemo {
  float Get(float drag, float dt);

 private:
  float lastDrag = -1.0f;
  float lastDt = 0.0f;
  float damping = 0.0f;
};

// World pose of a collider's shape from its transform (centre included); `geom` is set to its
// geometry at the transform's scale.
Pose ShapePoseFromTransform(const Collider& c, Geom& geom);

btVector3 ToBt(const Vector3& v);
Vector3 FromBt(const btVector3& v);
btQuaternion ToBt(const Quaternion& q);
Quaternion FromBt(const btQuaternion& q);
btTransform ToBt(const Pose& p);
Pose FromBt(const btTransform& t);

struct PhysicsImpl {
  PhysicsImpl();
  ~PhysicsImpl();

  // Structure: pending adds, removals, owner and shape changes.
  void Flush();
  // Structure and transforms moved since last applied.
  void SyncTransforms();

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void MarkDirty(ColliderEntry& e);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void MarkDirty(BodyEntry& b);
  // `body`: the body on root's object that asks (its colliders there learn it as their owner).
  void MarkSubtreeDirty(Transform& root, BodyEntry* body = nullptr);
  void ApplyBodySettings(BodyEntry& b);
  // Explosion impulses wait for the next flush, so that a blast knocking thousands of cubes
  // loose builds all their bodies in one pass instead of one flush per cube.
  void QueueExplosion(QueuedExplosion e);

  // Returns the seconds spent inside the simulation library's step.
  double Step(float dt);

  // World pose of a collider's shape (its own object or body frame times child pose).
  Pose WorldPose(const ColliderEntry& e) const;
  Pose BodyFramePose(const BodyEntry& b) const;  // body's transform frame from Bullet
  Collider* ColliderOf(const btCollisionObject* obj, int childIndex) const;
  // The record of the same (null: none).
  static ColliderEntry* EntryOf(const btCollisionObject* obj, int childIndex);
  bool Accepts(const Collider& c, std::uint32_t mask) const;

  // Queries.
  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t mask,
               RaycastHit* hit, std::vector<RaycastHit>* all);
  bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                  std::uint32_t mask, RaycastHit& hit);
  template <class Test>
  std::vector<Collider*> Overlap(const Aabb& box, std::uint32_t mask, Test&& test);

  // Whether a pair of Bullet objects needs contact work: solid pairs always (the solver), trigger
  // pairs only when a component on either side overrides OnTriggerEnter.
  bool PairWanted(const btCollisionObject& a, const btCollisionObject& b);
  std::uint32_t ContactHooks(ColliderEntry& e);
  std::uint32_t ContactHooks(BodyEntry& b);
  // The layer collision matrix: bit j of layerCollisions[i] is set when layers i and j collide.
  void SetLayerCollision(int layer1, int layer2, bool collide);
  bool LayersCollide(int layer1, int layer2) const { return (layerCollisions[layer1] >> layer2) & 1u; }
  bool LayersCollide(const btCollisionObject& a, const btCollisionObject& b) const;
  // The layer a collider pairs by: its body's object for solid colliders of a body, else its own.
  static int PairLayer(const ColliderEntry& e);
  // Where the broad phase keeps an object: moving bodies stay out of its trees, those on a layer
  // that ignores itself apart from their kind.
  SplitBroadphase::Kind BroadphaseKind(const btCollisionObject& o) const;
  // Copies the pair layers into the Bullet objects, for the broad-phase filter.
  void RefreshLayers();
  // Takes a Bullet object out of use now; RemoveRetired takes it out of the world.
  void Retire(RetiredObject r);
  void RemoveRetired();
  // Takes up to `count` retired quiet triggers out of the query world, oldest first.
  void RemoveQuietRetired(std::size_t count);

  PairFilter pairFilter{*this};
  ShapeCache shapes;  // outlives every object and compound using its shapes
  BoxBoxAlgorithm::CreateFunc boxBoxAlgorithm;  // outlives the dispatcher it is registered with
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<Dispatcher> dispatcher;
  std::unique_ptr<PairCache> pairCache;
  std::unique_ptr<SplitBroadphase> broadphase;
  std::unique_ptr<Solver> solver;
  std::unique_ptr<DynamicsWorld> world;
  // Quiet triggers, for rays and sweeps only: never stepped, so moving objects never search them.
  // Their broad phase keeps no pairs (nothing would read them; big trigger volumes overlapping
  // thousands of others would only make every removal scan them).
  std::unique_ptr<btCollisionDispatcher> quietDispatcher;
  std::unique_ptr<btNullPairCache> quietPairs;
  std::unique_ptr<btDbvtBroadphase> quietBroadphase;
  std::unique_ptr<btCollisionWorld> quietWorld;
  std::vector<QuietTouch> quietTouches;  // for the running step, sorted by key
  std::vector<GameObject*> hookGains;  // reused by WakeListeningQuietTriggers
  std::vector<RetiredObject> retiring;
  std::vector<QueuedExplosion> explosions;
  // Quiet triggers taken out of use, oldest first; those before quietRetired are already gone
  // from the query world.
  std::vector<RetiredObject> quietRetiring;
  std::size_t quietRetired = 0;
  static constexpr std::size_t kQuietRemovalsPerStep = 2048;
  static constexpr std::size_t kMaxQuietRetiring = 1 << 16;  // without steps (edits only)
  // Grows at a flush after components with contact hooks came or went: cached contact hooks
  // older than this are taken again (components are never added during a flush or a step).
  std::uint64_t hooksEpoch = 1;
  std::uint64_t seenHookChanges = ~std::uint64_t{0};    // World::contactHooksChangeCount at the last flush
  std::uint64_t seenLayerChanges = 0;                     // World::layerChangeCount at the last flush

  std::array<std::uint32_t, LayerMask::kLayerCount> layerCollisions;
  bool layersFiltered = false;  // some pair of layers ignores each other
  bool refilterPairs = false;   // the matrix changed: pairs it now refuses go at the next step
  bool resortBroadphase = false;  // layers or the matrix changed: bodies may change broad-phase tree

  std::vector<std::unique_ptr<ColliderEntry>> colliders;  // by slot; null slots are free
  std::vector<std::uint32_t> freeColliderSlots;
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<std::uint32_t> freeBodySlots;
  std::vector<std::uint32_t> dirtyColliders;  // slots; the entry's flag says if still dirty
  std::vector<std::uint32_t> dirtyBodies;
  std::vector<std::uint32_t> resolvingColliders;  // the pass ResolveDirty is working through
  std::vector<std::uint32_t> resolvingBodies;
  StaticGrid grid;
  std::vector<Transform*> changedTransforms;  // reused by SyncTransforms
  std::vector<ContactKey> touching;  // sorted, from the last step
  std::vector<ContactKey> touchingNext;  // reused by CollectAndDispatchContacts
  std::vector<ContactItem> contactItems;
  float fixedDt = 0.02f;
  DampingMemo linearDamping;
  DampingMemo angularDamping;

 private:
  void Resolve(ColliderEntry& e);
  void Detach(ColliderEntry& e);
  void Attach(ColliderEntry& e, BodyEntry* owner);
  void Rebuild(BodyEntry& b);
  void AddOwnObject(ColliderEntry& e, bool staticObject);
  void RemoveOwnObject(ColliderEntry& e);
  void ApplyStaticPose(ColliderEntry& e);
  void SyncBody(BodyEntry& b);
  void SyncCollider(ColliderEntry& e);
  void WriteBack();
  // Writes a simulated body's pose to its transform.
  void WriteBody(BodyEntry& b);
  void PlaceTriggers(BodyEntry& b, const Pose& frame);
  void CollectAndDispatchContacts();
  // Quiet triggers whose object gained a listener go back to Bullet's pairs.
  void WakeListeningQuietTriggers();
  // Trigger overlaps of listening colliders carried by bodies with quiet triggers, at the poses
  // Bullet's own contact search of the coming step uses.
  void FindQuietTouches();
  BodyEntry* FindOwner(const Collider& c) const;
  BodyEntry* TakeOwner(ColliderEntry& e) const;
  void DropRefusedPairs();
  // Resolves the dirty colliders and bodies, in the order they were marked.
  void ResolveDirty();
};

}  // namespace Engine::detail
