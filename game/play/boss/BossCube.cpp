// Knocking loose, gluing and hiding of a boss cube.
#include "game/play/boss/BossCube.h"

#include "engine/physics/Rigidbody.h"

// Takes a boss cube from standing trigger to loose or glued. Awake shrinks the collider to 90
// percent; Interact adds a body and an impulse and arranges the hiding, and SetParent stores an
// offset that a BossCubeFollower applies through Follow each frame. Cubes given to a HideBatch are
// hidden only after its Start is called, and hidePending_ tells the batch's timer which of them
// still wait.
void BossCube::Awake() {
  boxCollider = GetComponent<Engine::BoxCollider>();
  if (Engine::BoxCollider* box = boxCollider) {
    box->SetSize(box->size() * 0.9f);
    box->SetIsTrigger(true);
  }
}

void BossCube::Start() {
  if (followparent) StartFollowing();  // glued before play
}

void BossCube::Follow() {
  const Engine::Transform* centre = followparent;
  if (!centre) return;
  const Engine::Vector3 goal = centre->position() + offset;
  // Skip the write when the centre has not moved, so resting clumps cost physics nothing.
  if (transform()->position() != goal) transform()->SetPosition(goal);
}

void BossCube::StartFollowing() {
  // Both Start and SetParent lead here, so a cube glued before its Start must not get a second
  // follower.
  if (GetComponent<BossCubeFollower>()) return;
  gameObject()->AddComponent<BossCubeFollower>()->cube = this;
}

void BossCubeFollower::Update() {
  if (BossCube* c = cube) c->Follow();
}

void BossCube::Interact(const Engine::Vector3& expolisonCenter, float force, HideBatch* batch) {
  if (IsIntreacted || followparent) return;
  IsIntreacted = true;
  if (Engine::BoxCollider* box = boxCollider) box->SetIsTrigger(false);
  auto* body = gameObject()->AddComponent<Engine::Rigidbody>();
  body->AddExplosionForce(force, expolisonCenter, kExplosionRadius, kUpwardsModifier, Engine::ForceMode::Impulse);
  // An inactive object is out of sight already and gets no timer.
  if (!gameObject()->activeInHierarchy()) return;
  if (batch) {
    hidePending_ = true;
    batch->cubes_.emplace_back(this);
  } else {
    StartCoroutine(HideLater());
  }
}

void BossCube::OnDisable() {
  // While the object is still active in the hierarchy, the batch's hide stays due.
  if (!gameObject()->activeInHierarchy()) hidePending_ = false;
}

void BossCube::HideBatch::Start(Engine::Component* owner) {
  std::vector<Engine::Ref<BossCube>> cubes = std::move(cubes_);
  // A moved-from vector has no guaranteed content; clearing it makes the batch reusable.
  cubes_.clear();
  if (cubes.empty()) return;
  if (owner && owner->gameObject()->activeInHierarchy()) {
    owner->StartCoroutine(HideLater(std::move(cubes)));
    return;
  }
  for (const auto& ref : cubes)
    if (BossCube* cube = ref) {
      cube->hidePending_ = false;
      cube->StartCoroutine(cube->HideLater());
    }
}

// The list is taken by value so that the coroutine owns it through the wait, even if the batch is
// gone by then.
Engine::Routine BossCube::HideBatch::HideLater(std::vector<Engine::Ref<BossCube>> cubes) {
  co_await Engine::WaitForSeconds(kHideDelay);
  for (const auto& ref : cubes)
    if (BossCube* cube = ref; cube && cube->hidePending_) {
      cube->hidePending_ = false;
      cube->Disable();
    }
}

void BossCube::SetParent(Engine::Transform* parent) {
  if (Stuck || !parent) return;
  followparent = parent;
  // With the cube at x = 5 and the centre at x = 2 the offset is 3; a centre moved to 4 puts the
  // cube at 7.
  offset = transform()->position() - parent->position();
  Stuck = true;
  if (Engine::BoxCollider* box = boxCollider) box->SetIsTrigger(false);
  StartFollowing();
}

void BossCube::Disable() { gameObject()->SetActive(false); }

Engine::Routine BossCube::HideLater() {
  co_await Engine::WaitForSeconds(kHideDelay);
  Disable();
}
