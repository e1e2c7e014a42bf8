// Missile launch, flight, chase camera hand-off and impact.
#include "game/play/missile/Missile.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "engine/camera/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/play/boss/BossCube.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/missile/MissileCamera.h"
#include "game/play/missile/Rotate.h"

namespace {

// What a run's missiles share: whether the first one's camera has been freed.
class MissileRunState final : public Engine::RuntimeSubsystem {
 public:
  explicit MissileRunState(Engine::Runtime&) {}
  bool cameraDeactive = false;
};

}  // namespace

bool Missile::cameraDeactive() { return Engine::Runtime::Current().Subsystem<MissileRunState>().cameraDeactive; }

void Missile::SetCameraDeactive(bool deactive) {
  Engine::Runtime::Current().Subsystem<MissileRunState>().cameraDeactive = deactive;
}

using Engine::Tween::Ease;

// Everything Launch switches on starts switched off here. The collider is kept so that Interact
// can disable it.
void Missile::Awake() {
  collider = GetComponent<Engine::Collider>();
  ActivateCamera(false);
  ActivateParticles(false);
  if (Rotate* spin = rotate) spin->IsRotationEnable = false;
}

// Any collider stops the missile, whatever its layer; cubeMask only chooses what the blast finds.
void Missile::OnTriggerEnter(Engine::Collider& other) { Interact(other.GetComponent<BossCube>()); }

void Missile::ActivateParticles(bool isActivated) {
  for (const auto& effect : particles)
    if (Engine::GameObject* go = effect) go->SetActive(isActivated);
}

void Missile::ActivateCamera(bool isActivated) {
  // Once a camera of this run has been freed, requests to switch one on or off are both ignored.
  if (cameraDeactive()) return;
  MissileCamera* cam = camera;
  if (!cam) return;
  if (isActivated) StartCoroutine(CameraStartRoutine());
  cam->gameObject()->SetActive(isActivated);
}

// The chase camera starts from the main camera's position and runs at speed 0.3 for three seconds,
// then at 1.
Engine::Routine Missile::CameraStartRoutine() {
  if (MissileCamera* cam = camera) {
    if (const Engine::Camera* main = Engine::Camera::main()) cam->transform()->SetPosition(main->transform()->position());
    cam->gameObject()->SetActive(true);
    cam->speed = 0.3f;
  }
  co_await Engine::WaitForSeconds(3.0f);
  // The reference is tested again because the camera may have gone during the wait.
  if (MissileCamera* cam = camera) cam->speed = 1.0f;
}

// Runs slide, turn and flight one after another; the flight starts 0.75 seconds after the launch,
// from the sequence's completion.
void Missile::Launch(const Engine::Vector3& targetPos) {
  if (Rotate* spin = rotate) spin->IsRotationEnable = true;
  ActivateCamera(true);
  // Detached so that the missile's slide and turn do not carry the camera along.
  if (MissileCamera* cam = camera) cam->transform()->SetParent(nullptr);
  ActivateParticles(true);

  Engine::Transform& self = *transform();
  seq = Engine::Tween::NewSequence();
  // The slide is in local space while the missile still hangs under its parent, so it keeps moving
  // with the helicopter until StartFlight detaches it.
  seq.Append(Engine::Tween::MoveLocalX(self, cameraDeactive() ? 1.0f : 2.0f, kSlideDuration).SetEase(Ease::Linear))
      .Append(Engine::Tween::LookAt(self, targetPos, kTurnDuration))
      .OnComplete([self = Engine::Ref<Missile>(this), targetPos] {
        if (self) self->StartFlight(targetPos);
      });
}

void Missile::StartFlight(const Engine::Vector3& targetPos) {
  isCameraFollowing = true;
  Engine::Transform& self = *transform();
  self.SetParent(nullptr);
  // The time does not depend on the distance to the target: speed 2 gives 10 / 2 = 5 seconds, or 1
  // second once the run's camera has been freed. Distant targets are therefore reached at a higher
  // real speed.
  const float duration = kPathLength / speed;
  const Engine::Ref<Missile> me(this);
  // The end point lies 5 units beyond the target along the missile's heading, so that it passes
  // through the aim point rather than stopping there. A missile that touches nothing is switched
  // off at the end.
  Engine::Tween::Move(self, targetPos + self.forward() * kOvershoot, cameraDeactive() ? kFastFlightShare * duration : duration)
      .SetEase(Ease::Linear)
      .OnUpdate([me] {
        if (me) me->MoveUpdate();
      })
      .OnComplete([me] {
        if (me) me->gameObject()->SetActive(false);
      });
}

void Missile::MoveUpdate() {
  // Time is added only here, so it counts from the start of the flight, not from the launch. With
  // a follow duration of 2.5, a 5 second flight frees the camera halfway.
  elapsedTime += Engine::Time::deltaTime();
  if (isCameraFollowing && elapsedTime >= cameraFollowDuration) {
    isCameraFollowing = false;
    SetCameraFree();
  }
}

void Missile::SetCameraFree() {
  if (cameraDeactive()) return;
  MissileCamera* cam = camera;
  if (!cam) return;
  cam->free = true;
  // This flag is shared by the whole run: from here on missiles slide 1 unit instead of 2, fly in
  // a fifth of the time and leave their cameras alone. A missile without a camera returns earlier
  // and does not set it.
  SetCameraDeactive(true);
  Engine::Transform& view = *cam->transform();
  const Engine::Vector3 p = view.position();
  const Engine::Vector3 f = view.forward();
  view.SetParent(nullptr);
  const Engine::Camera* main = Engine::Camera::main();
  // With initialCamera the view glides to the main camera's position and rotation; otherwise it
  // backs away along its own line of sight and keeps its direction.
  if (initialCamera && main) {
    Engine::Tween::Move(view, main->transform()->position(), cameraMoveDuration).SetEase(Ease::Linear);
    Engine::Tween::Rotate(view, main->transform()->rotation(), cameraMoveDuration).SetEase(Ease::Linear);
  } else {
    Engine::Tween::Move(view, p - f * cameraFreeDistance, cameraMoveDuration).SetEase(Ease::Linear);
  }
}

// Whole steps above the visible limit, rounded down: with a limit of 500 and a resolution of 200,
// 1100 hits give 3 clumps, 650 give 0, and 300 give -1, which is raised to 0. A resolution of 0 is
// caught before the division.
std::int32_t Missile::ClumpCount(std::int32_t hitCount, std::int32_t maxVisible, std::int32_t resolution) {
  if (resolution == 0) return 0;
  return std::max<std::int32_t>(0, (hitCount - maxVisible) / resolution);
}

// The order matters: mark and collect the cubes in reach, record them as demolished, glue clumps,
// push what is left, then loosen the cubes of the joints reached.
void Missile::Interact(BossCube* bossCube) {
  // One missile can touch several colliders; only the first contact may blast, or the same cubes
  // would be recorded again.
  if (impacted_) return;
  impacted_ = true;
  if (Engine::Collider* own = collider) own->SetEnabled(false);

  const Engine::Vector3 centre = transform()->position();
  std::vector<Engine::Ref<BossCube>> hits;
  // The joints reached, in the order found; their cubes are loosened after the hit ones.
  std::vector<const BossCubeJoint*> joints;
  for (Engine::Collider* found : Engine::Physics::OverlapSphere(centre, destructionRadius, cubeMask)) {
    if (const BossCubeJoint* joint = found->GetComponent<BossCubeJoint>()) joints.push_back(joint);
    if (BossCube* cube = found->GetComponent<BossCube>()) {
      // The mark is needed twice below: CreateStuck glues only marked cubes, and the joint loop
      // skips them.
      cube->IsActivated = true;
      hits.emplace_back(cube);
    }
  }
  // Recorded before gluing shortens the list, so glued cubes also count towards the demolished
  // share.
  if (BossCubeManager* manager = BossCubeManager::Instance)
    manager->DemolishedCubeList.insert(manager->DemolishedCubeList.end(), hits.begin(), hits.end());
  Engine::Debug::Log("totalCube= " + std::to_string(hits.size()));

  // The number of clumps comes from the full hit count and stays fixed while the list shrinks in
  // the loop.
  const std::int32_t clumps = ClumpCount(static_cast<std::int32_t>(hits.size()), maxVisibleCube, cubeResolution);
  Engine::Debug::Log("stuckCubeAmount= " + std::to_string(clumps));
  for (std::int32_t i = 0; i < clumps && !hits.empty(); ++i) {
    BossCube* centreCube = hits[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(hits.size())))];
    if (!centreCube) continue;
    // Marked before gluing, so that no other clump can take this cube as a member. The centre
    // itself stays in the list and receives the blast.
    centreCube->Stuck = true;
    CreateStuck(centreCube, hits);
  }
  Engine::Debug::Log("newTotalCubeAmount = " + std::to_string(hits.size()));

  // One hide timer for the whole blast, on the manager that outlives it.
  BossCube::HideBatch hiding;
  // Glued cubes have left the list by now; as children of a centre cube they get no push of their
  // own.
  for (const auto& cube : hits)
    if (BossCube* c = cube) c->Interact(centre, kBlastForce, &hiding);
  for (const BossCubeJoint* joint : joints)
    for (const auto& cube : joint->JointedCubeList)
      if (BossCube* c = cube; c && !c->IsActivated && !c->IsIntreacted) c->Interact(centre, kJointForce, &hiding);
  // Started after both loops, because both hand their cubes to the same batch.
  hiding.Start(BossCubeManager::Instance.get());

  // Detached from the missile first; as its child the effect would be switched off together with
  // it at the end of this method.
  if (Engine::ParticleSystem* effect = hitParticle) {
    effect->transform()->SetParent(nullptr);
    effect->transform()->SetPosition(bossCube ? bossCube->transform()->position() : centre);
    effect->Play();
  }
  // Launch detached the camera, so switching off the missile does not reach it.
  if (MissileCamera* cam = camera) cam->gameObject()->SetActive(false);
  gameObject()->SetActive(false);
}

// Parents the marked cubes around the centre to it and takes them off the caller's list, which
// changes what later clumps can choose from and what the blast pushes.
void Missile::CreateStuck(BossCube* randomCube, std::vector<Engine::Ref<BossCube>>& bossCubeList) {
  if (!randomCube) return;
  const auto found = Engine::Physics::OverlapBox(randomCube->transform()->position(), Engine::Vector3(stuckCubeSize),
                                                 Engine::IdentityRotation(), cubeMask);
  // Each glued cube leaves the list once (its first entry); one pass over the list removes them
  // all, keeping the order of the rest, instead of a search and an erase per glued cube.
  std::unordered_set<const BossCube*> glued;
  for (Engine::Collider* collider : found) {
    BossCube* cube = collider->GetComponent<BossCube>();
    // Leaves out colliders without a cube, the centre itself, cubes without the blast's mark and
    // the centres of other clumps.
    if (!cube || cube == randomCube || !cube->IsActivated || cube->Stuck) continue;
    cube->SetParent(randomCube->transform());
    glued.insert(cube);
  }
  if (glued.empty()) return;
  std::erase_if(bossCubeList, [&glued](const Engine::Ref<BossCube>& listed) { return glued.erase(listed.get()) > 0; });
}
