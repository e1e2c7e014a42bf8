// Object ownership and the component lifecycle.
#include "engine/runtime/World.h"

#include <algorithm>

#include "engine/async/RoutineScheduler.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace Engine {
namespace {

// Owns the game objects and takes their components through Awake, OnEnable, Start, the per-frame
// updates, OnDisable and OnDestroy. Activation fills a start queue and three hook lists, which the
// Run methods walk when Runtime::Step calls them. Destruction has two stages: callbacks and
// unlinking first, then a graveyard that keeps the memory until FreeDestroyed. Callbacks may
// destroy or move objects, so loops that run them mostly work on snapshots of Ref handles and
// check each before use.
Vector3 SafeDivide(const Vector3& a, const Vector3& b) {
  // A zero divisor gives 0 instead of infinity or NaN: 6 over 2 is 3, 6 over 0 is 0.
  auto div = [](float x, float y) { return y == 0.0f ? 0.0f : x / y; };
  return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}

// Pre-order list of an object and its descendants.
void CollectTree(GameObject& root, std::vector<GameObject*>& out) {
  // Parents come before their children; DestroyObjectNow relies on this when it walks the list
  // backwards to bury children first.
  out.push_back(&root);
  for (Transform* child : root.transform()->children()) CollectTree(*child->gameObject(), out);
}

constexpr int kSlotUpdate = 0;
constexpr int kSlotLateUpdate = 1;
constexpr int kSlotFixedUpdate = 2;
// Indexed by slot, so the order must match the slot constants above, which also index hooks_ and
// hookIndex_.
constexpr std::uint32_t kSlotBits[3] = {detail::kHookUpdate, detail::kHookLateUpdate, detail::kHookFixedUpdate};

}  // namespace

// ---- hook lists ----

void World::HookList::Add(Component* component, std::int32_t& index) {
  // The component keeps its own position, so Remove needs no search.
  index = static_cast<std::int32_t>(items_.size());
  items_.push_back(component);
}

void World::HookList::Remove(std::int32_t& index) {
  if (index < 0) return;
  // Blanked, not erased: erasing would shift later entries, which would make their stored indices
  // wrong and upset a walk in progress.
  items_[static_cast<std::size_t>(index)] = nullptr;
  index = -1;
  ++holes_;
}

template <class F>
void World::HookList::ForEach(int slot, F&& call) {
  ++walking_;
  // Components added during the walk wait for the next one.
  const std::size_t count = items_.size();
  // Goes by index, not iterator, because a callback may add components and make items_ reallocate.
  for (std::size_t i = 0; i < count; ++i)
    if (Component* c = items_[i]) call(*c);
  --walking_;
  // Compacting moves entries, so with nested walks it waits for the outermost one to end.
  if (walking_ == 0 && holes_ > 0) Compact(slot);
}

void World::HookList::Compact(int slot) {
  std::size_t write = 0;
  for (Component* c : items_) {
    if (!c) continue;
    // Order is kept and indices follow: [A, null, B] becomes [A, B], and B's index drops from 2 to
    // 1.
    c->hookIndex_[slot] = static_cast<std::int32_t>(write);
    items_[write++] = c;
  }
  items_.resize(write);
  holes_ = 0;
}

// ---- creation and lifecycle ----

World::World(Runtime& runtime) : runtime_(runtime) {}

// Destroying objects uses the routine scheduler, so the runtime must release the world before the
// scheduler.
World::~World() { DestroyAll(); }

GameObject* World::Create(std::string name, Scene* scene) {
  auto object = std::make_unique<GameObject>(GameObject::Key{}, std::move(name), *this);
  GameObject* raw = object.get();
  // The slot the push_back below will fill; Bury uses it to remove the object without a search.
  raw->registryIndex_ = objects_.size();
  raw->scene_ = scene;
  if (scene) scene->roots_.push_back(raw);
  objects_.push_back(std::move(object));
  return raw;
}

// An exception is logged against the component and stops here, so one failing callback does not
// end the frame. The raised callbackDepth_ holds back the frees in DestroyImmediate and
// ProcessPendingDestroys, so a component that destroys itself stays in memory while its method
// runs.
void World::Invoke(Component& component, void (Component::*hook)()) {
  ++callbackDepth_;
  try {
    (component.*hook)();
  } catch (...) {
    Debug::LogException(std::current_exception(), &component);
  }
  --callbackDepth_;
}

void World::EndCallback() {
  // During a frame the graveyard is left to ProcessPendingDestroys, which Step calls after
  // LateUpdate and again at the end of the frame.
  if (--callbackDepth_ == 0 && !runtime_.inFrame()) FreeDestroyed();
}

void World::Attached(Component& component) {
  if (component.hooks_ & detail::kHookContacts) {
    ++contactHooksChanges_;
    GameObject& object = *component.gameObject();
    // hooksReported_ keeps an object from being listed twice before TakeContactHookGains collects
    // the list.
    if (object.hooksWatched_ && !object.hooksReported_) {
      object.hooksReported_ = true;
      hookGains_.push_back(&object);
    }
  }
  // While a build is open, activation waits, so Awake runs when the outermost EndBuild finds the
  // build complete.
  if (buildDepth_ > 0) {
    pendingAwake_.push_back(&component);
    return;
  }
  if (component.gameObject()->activeInHierarchy()) Activate(component);
}

void World::EndBuild() {
  if (--buildDepth_ > 0) return;
  // Moved out first, since an Awake below may open another build and append to pendingAwake_.
  auto pending = std::move(pendingAwake_);
  pendingAwake_.clear();
  for (auto& ref : pending) {
    Component* c = ref.get();
    if (c && c->gameObject()->activeInHierarchy()) Activate(*c);
  }
}

// Awake runs once, at the first activation, even for a disabled component. An enabled one then
// joins its hook lists, is queued for Start and gets OnEnable.
void World::Activate(Component& c) {
  if (buildDepth_ > 0) {
    pendingAwake_.push_back(&c);
    return;
  }
  // Nothing being destroyed joins the hook lists again: it would be freed while listed.
  if (c.isBeingDestroyed()) return;
  Ref<Component> alive(&c);
  if (!c.awake_) {
    c.awake_ = true;
    Invoke(c, &Component::Awake);
  }
  // Awake may have destroyed or disabled the component, or activated it through a nested call, so
  // everything is checked afresh.
  if (!alive || c.active_ || !c.enabled_ || !c.gameObject()->activeInHierarchy()) return;
  // Set before OnEnable, so that a component disabling itself there is properly taken off the
  // lists by Deactivate.
  c.active_ = true;
  for (int slot = 0; slot < 3; ++slot)
    if (c.hooks_ & kSlotBits[slot]) hooks_[slot].Add(&c, c.hookIndex_[slot]);
  // Switching off and on again before the next RunStarts must not queue it twice, nor may Start
  // run a second time later.
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    startQueue_.push_back(&c);
  }
  Invoke(c, &Component::OnEnable);
}

void World::Deactivate(Component& c) {
  if (!c.active_) return;
  // Cleared before OnDisable, so a nested call returns at the check above.
  c.active_ = false;
  for (int slot = 0; slot < 3; ++slot) hooks_[slot].Remove(c.hookIndex_[slot]);
  Invoke(c, &Component::OnDisable);
}

void World::SetEnabled(Component& component, bool enabled) {
  component.enabled_ = enabled;
  if (enabled) {
    // A component not yet awake only records the flag; Activate reads it after Awake.
    if (component.awake_ && component.gameObject()->activeInHierarchy()) Activate(component);
  } else {
    Deactivate(component);
  }
}

void World::SetActive(GameObject& object, bool active) {
  object.activeSelf_ = active;
  RefreshActive(object);
}

void World::RefreshActive(GameObject& object) {
  // First settle the flags of the whole subtree, then run the callbacks on a snapshot, so
  // that callbacks that change the hierarchy cannot disturb the walk.
  std::vector<Ref<GameObject>> changed;
  auto settle = [&](auto& self, GameObject& go) -> void {
    const Transform* parent = go.transform()->parent();
    const bool now = go.activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    // Descendants' states follow from this one, so if it is unchanged the whole branch can be
    // skipped.
    if (now == go.activeInHierarchy_) return;
    go.activeInHierarchy_ = now;
    changed.push_back(&go);
    for (Transform* child : go.transform()->children()) self(self, *child->gameObject());
  };
  settle(settle, object);
  for (auto& ref : changed) {
    GameObject* go = ref.get();
    if (!go) continue;
    std::vector<Ref<Component>> snapshot;
    for (auto& c : go->components_)
      if (c.get() != go->transform_) snapshot.push_back(c.get());
    for (auto& cref : snapshot) {
      Component* c = cref.get();
      if (!c) continue;
      // Reads the flag as it is now, since an earlier callback may have switched the object again.
      if (go->activeInHierarchy_) {
        Activate(*c);
      } else {
        Deactivate(*c);
        // Deactivating the object stops its components' routines; disabling a component through
        // SetEnabled does not.
        runtime_.routines().StopAllOf(*c);
      }
    }
  }
}

void World::SetParent(Transform& child, Transform* parent, bool worldPositionStays) {
  if (parent == child.parent_) return;
  // A cycle would make the recursive tree walks endless.
  if (parent && parent->IsChildOf(child)) {
    Debug::LogError("Cannot make '" + child.name() + "' a child of itself or of one of its descendants.",
                    &child);
    return;
  }
  GameObject& go = *child.gameObject();
  // World values are read before relinking, because afterwards they would be worked out from the
  // new parent.
  const Vector3 worldPosition = child.position();
  const Quaternion worldRotation = child.rotation();
  const Vector3 worldScale = child.lossyScale();

  // An object is listed in its parent's children_ or, without a parent, in its scene's roots_;
  // both links must change together.
  if (child.parent_) {
    std::erase(child.parent_->children_, &child);
  } else if (go.scene_) {
    std::erase(go.scene_->roots_, &go);
  }
  child.parent_ = parent;
  if (parent) {
    parent->children_.push_back(&child);
    // The whole subtree takes the new parent's scene; an object detached to the top level keeps
    // the scene it had.
    Scene* scene = parent->gameObject()->scene_;
    std::vector<GameObject*> tree;
    CollectTree(go, tree);
    for (GameObject* o : tree) o->scene_ = scene;
  } else if (go.scene_) {
    go.scene_->roots_.push_back(&go);
  }

  if (worldPositionStays) {
    // Set directly: the one Touch below reports the whole change.
    child.localPosition_ = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
    // Under a parent turned 30 degrees about z, a child at 90 degrees in the world gets a local
    // 60. Normalizing removes rounding drift.
    child.localRotation_ = parent ? glm::normalize(glm::inverse(parent->rotation()) * worldRotation) : worldRotation;
    child.localScale_ = parent ? SafeDivide(worldScale, parent->lossyScale()) : worldScale;
  }
  child.Touch();
  NotifyParentChanged(go);
  RefreshActive(go);
}

void World::NotifyParentChanged(GameObject& root) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  std::vector<Ref<Component>> targets;
  for (GameObject* go : tree)
    for (auto& c : go->components_)
      if (c.get() != go->transform_ && c->awake_) targets.push_back(c.get());
  for (auto& ref : targets)
    if (Component* c = ref.get()) Invoke(*c, &Component::OnTransformParentChanged);
}

void World::MoveToScene(GameObject& root, Scene* scene) {
  if (root.transform()->parent() || root.scene_ == scene) return;
  if (root.scene_) std::erase(root.scene_->roots_, &root);
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  for (GameObject* o : tree) o->scene_ = scene;
  if (scene) scene->roots_.push_back(&root);
}

// ---- frame phases ----

void World::RunStarts() {
  // Start may create or enable components, which queue up here in turn; looping lets them start
  // before this frame's Update.
  while (!startQueue_.empty()) {
    auto queue = std::move(startQueue_);
    startQueue_.clear();
    for (auto& ref : queue) {
      Component* c = ref.get();
      if (!c) continue;
      c->startQueued_ = false;
      // One disabled while waiting is dropped; with startQueued_ cleared, its next activation
      // queues it again.
      if (c->active_ && !c->started_) {
        c->started_ = true;
        Invoke(*c, &Component::Start);
      }
    }
  }
}

void World::RunFixedUpdates() {
  // Fixed steps come before RunStarts in a frame, so the first FixedUpdate follows Start by at
  // least one frame.
  hooks_[kSlotFixedUpdate].ForEach(kSlotFixedUpdate, [this](Component& c) {
    if (c.started_) Invoke(c, &Component::FixedUpdate);
  });
}

void World::RunUpdates() {
  hooks_[kSlotUpdate].ForEach(kSlotUpdate, [this](Component& c) {
    if (c.started_) Invoke(c, &Component::Update);
  });
}

void World::RunLateUpdates() {
  // A component enabled during this frame's Update is already listed but not started, so it is
  // passed over until the next frame.
  hooks_[kSlotLateUpdate].ForEach(kSlotLateUpdate, [this](Component& c) {
    if (c.started_) Invoke(c, &Component::LateUpdate);
  });
}

void World::Broadcast(const std::function<void(Component&)>& hook) {
  std::vector<Ref<Component>> targets;
  for (const auto& go : objects_) {
    if (!go->activeInHierarchy_) continue;
    // Being awake is enough: disabled components on active objects are called too.
    for (const auto& c : go->components_)
      if (c->awake_ && c.get() != go->transform_) targets.push_back(c.get());
  }
  for (auto& ref : targets) {
    Component* c = ref.get();
    if (!c) continue;
    ++callbackDepth_;
    try {
      hook(*c);
    } catch (...) {
      Debug::LogException(std::current_exception(), c);
    }
    --callbackDepth_;
  }
}

// ---- destruction ----

void World::Destroy(Object* object, double atGameTime) {
  if (!object || !object->IsAlive()) return;
  // Duplicate requests do no harm, as DestroyImmediate checks again that the object is alive.
  pendingDestroys_.push_back({object, atGameTime});
}

void World::DestroyImmediate(Object* object) {
  if (!object || !object->IsAlive()) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyObjectNow(*go);
  } else if (auto* component = dynamic_cast<Component*>(object)) {
    if (component == component->transform()) {
      Debug::LogError("Can't destroy Transform component of '" + component->name() +
                          "'. If you want to destroy the game object, please call 'Destroy' on the game object "
                          "instead.",
                      component);
      return;
    }
    DestroyComponentNow(*component);
  }
  // Inside a callback or a frame the object stays in the graveyard, because callers up the stack
  // may still hold it.
  if (callbackDepth_ == 0 && !runtime_.inFrame()) FreeDestroyed();
}

// Passes repeat until nothing is due, 64 at most; requests left after that stay queued for the
// next call.
void World::ProcessPendingDestroys(double gameTime) {
  // Destroys requested by OnDestroy callbacks that are already due run in the same pass.
  for (int guard = 0; guard < 64; ++guard) {
    std::vector<Ref<Object>> due;
    std::vector<PendingDestroy> later;
    for (auto& p : pendingDestroys_) {
      if (!p.object) continue;
      if (p.at <= gameTime) {
        due.push_back(p.object);
      } else {
        later.push_back(std::move(p));
      }
    }
    // Put back before any callback runs, so that destroys requested by OnDestroy join the list and
    // are not overwritten.
    pendingDestroys_ = std::move(later);
    if (due.empty()) break;
    for (auto& ref : due)
      if (Object* o = ref.get()) DestroyImmediate(o);
  }
  if (callbackDepth_ == 0) FreeDestroyed();
}

void World::DestroyObjectNow(GameObject& object) {
  if (object.destroying_) return;
  std::vector<GameObject*> tree;
  CollectTree(object, tree);
  // The whole tree is marked before the first callback, so a nested destroy of any object in it
  // returns at once.
  for (GameObject* go : tree) go->destroying_ = true;

  std::vector<Ref<GameObject>> refs(tree.begin(), tree.end());
  for (auto& ref : refs) {
    GameObject* go = ref.get();
    if (!go) continue;
    std::vector<Ref<Component>> components;
    for (auto& c : go->components_)
      if (c.get() != go->transform_) components.push_back(c.get());
    // All components of an object are disabled before the first of them gets OnDestroy.
    for (auto& cref : components)
      if (Component* c = cref.get()) Deactivate(*c);
    for (auto& cref : components) {
      if (Component* c = cref.get()) {
        runtime_.routines().StopAllOf(*c);
        if (c->awake_) Invoke(*c, &Component::OnDestroy);
      }
    }
  }
  // Only the top link is cut; links inside the tree go with it.
  Unlink(object);
  // Children first, so that no object outlives its parent's bookkeeping.
  for (auto it = refs.rbegin(); it != refs.rend(); ++it)
    if (GameObject* go = it->get()) Bury(*go);
}

void World::DestroyComponentNow(Component& component) {
  GameObject& go = *component.gameObject();
  Ref<Component> alive(&component);
  component.destroying_ = true;
  Deactivate(component);
  runtime_.routines().StopAllOf(component);
  if (alive && component.awake_) Invoke(component, &Component::OnDestroy);
  // OnDisable or OnDestroy may have destroyed the component, or its whole object, already.
  if (!alive) return;
  auto it = std::find_if(go.components_.begin(), go.components_.end(),
                         [&](const auto& c) { return c.get() == &component; });
  if (it == go.components_.end()) return;
  if (component.hooks_ & detail::kHookContacts) ++contactHooksChanges_;
  component.MarkDestroyed();
  // Kept in the graveyard because one of its own methods may still be on the stack.
  componentGraveyard_.push_back(std::move(*it));
  go.components_.erase(it);
}

void World::Unlink(GameObject& object) {
  Transform& t = *object.transform();
  if (t.parent_) {
    std::erase(t.parent_->children_, &t);
    t.parent_ = nullptr;
    t.ForgetCache();  // no Touch: nothing is reported for an object on its way out
  } else if (object.scene_) {
    std::erase(object.scene_->roots_, &object);
  }
}

void World::TakeChangedTransforms(std::vector<Transform*>& out) {
  out.clear();
  // The swap hands over the list and leaves the caller's old buffer for reuse; clearing reported_
  // lets later changes be listed again.
  out.swap(changedTransforms_);
  for (Transform* t : out) t->reported_ = false;
}

void World::TakeContactHookGains(std::vector<GameObject*>& out) {
  out.clear();
  out.swap(hookGains_);
  for (GameObject* object : out) object->hooksReported_ = false;
}

void World::Bury(GameObject& object) {
  // These lists hold raw pointers, so entries must go before the object is freed.
  if (object.hooksReported_) std::erase(hookGains_, &object);
  if (object.transform_ && object.transform_->reported_) std::erase(changedTransforms_, object.transform_);
  for (auto& c : object.components_) {
    if (c->hooks_ & detail::kHookContacts) ++contactHooksChanges_;
    c->MarkDestroyed();
  }
  object.MarkDestroyed();
  const std::size_t index = object.registryIndex_;
  if (index >= objects_.size() || objects_[index].get() != &object) return;
  graveyard_.push_back(std::move(objects_[index]));
  // The last object fills the gap: burying B in [A, B, C, D] leaves [A, D, C]. Registry order is
  // therefore not creation order once something has been removed.
  if (index + 1 != objects_.size()) {
    objects_[index] = std::move(objects_.back());
    objects_[index]->registryIndex_ = index;
  }
  objects_.pop_back();
}

void World::FreeDestroyed() {
  // Freed objects can release others (routine frames, events); loop until quiet.
  while (!graveyard_.empty() || !componentGraveyard_.empty()) {
    // Moved to locals that die at the end of each round, so destructors that bury more objects add
    // to fresh lists.
    auto objects = std::move(graveyard_);
    auto components = std::move(componentGraveyard_);
    graveyard_.clear();
    componentGraveyard_.clear();
  }
}

void World::DestroySceneObjects(Scene& scene) {
  // A copy, because Unlink erases from scene.roots_ as the objects go.
  const auto roots = scene.roots_;
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& ref : refs)
    if (GameObject* go = ref.get()) DestroyObjectNow(*go);
}

void World::DestroyAll() {
  // OnDestroy callbacks may create objects; a few rounds settle that.
  for (int round = 0; round < 16 && !objects_.empty(); ++round) {
    std::vector<Ref<GameObject>> roots;
    for (const auto& go : objects_)
      if (!go->transform()->parent()) roots.push_back(go.get());
    for (auto& ref : roots)
      if (GameObject* go = ref.get()) DestroyObjectNow(*go);
  }
  // Frees whatever callbackDepth_ says, so this must not be called from inside a component's
  // callback.
  FreeDestroyed();
}

// ---- queries ----

GameObject* World::Find(std::string_view nameOrPath) const {
  // A plain name matches the first active object at any depth. With a slash, the first part must
  // name a root: "A/B/C" looks for "B/C" below each root called A until an active match turns up.
  const auto slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    for (const auto& go : objects_)
      if (go->activeInHierarchy_ && go->name() == nameOrPath) return go.get();
    return nullptr;
  }
  const std::string_view rootName = nameOrPath.substr(0, slash);
  const std::string_view rest = nameOrPath.substr(slash + 1);
  for (const auto& go : objects_) {
    if (go->transform()->parent() || go->name() != rootName) continue;
    if (Transform* t = go->transform()->Find(rest); t && t->gameObject()->activeInHierarchy_) return t->gameObject();
  }
  return nullptr;
}

}  // namespace Engine
