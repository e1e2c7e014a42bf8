// Aiming, firing, and the missile launch routines of the helicopter's gun.
#include "game/play/copter/CopterGun.h"

#include <algorithm>

#include "game/play/boss/BossCube.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/copter/Bullet.h"
#include "game/play/missile/Missile.h"

// Casts a ray along the gun each frame, keeps the latest hit point as the missile's target, and
// turns steady aim into timed shots and missile launches. Firing starts out disabled:
// LaunchMissileFirst has to run once, and the flag is cleared only at the end of
// MissileLaunchRoutine. Shots and launches are coroutines, so they outlast the frame that started
// them and can overlap while Update goes on counting; they meet in the shared fields missile,
// missileTarget, missileCounter and disableFire.
void CopterGun::Awake() {
  camera = Engine::Camera::main();
  SpawnMissile();
}

void CopterGun::Update() {
  Engine::Transform& self = *transform();
  Engine::RaycastHit hit;
  // A miss ends the frame here, so the shot timer stands still and missileTarget keeps the last
  // point that was hit.
  if (!Engine::Physics::Raycast(self.position(), self.forward(), hit, kAimDistance, cubeLayer)) return;

  if (!camera) camera = Engine::Camera::main();
  const float dt = Engine::Time::deltaTime();
  if (Engine::Camera* cam = camera; cam && crosshairTransform) {
    const Engine::Vector3 screen = cam->WorldToScreenPoint(hit.point);
    // The clamp stops a long frame from carrying the crosshair past its goal.
    const float t = std::clamp(dt * crosshairSensitivity, 0.0f, 1.0f);
    const Engine::Vector3 old = crosshairTransform->position();
    crosshairTransform->SetPosition(old + (screen - old) * t);
  }
  // Stored even while firing is disabled, because the first launch needs a target before any shot
  // is fired.
  missileTarget = hit.point;
  if (disableFire) return;

  elapsedTime += dt;
  if (elapsedTime < fireSpeed) return;
  // Time beyond fireSpeed is dropped: with 0.15 s frames and a fireSpeed of 0.2, shots come 0.3 s
  // apart.
  elapsedTime = 0.0f;
  ++missileCounter;
  if (missileCounter >= kShotsPerMissile) {
    StartCoroutine(MissileLaunchRoutine());
    missileCounter = 0;
  }
  Fire(hit);
}

void CopterGun::LateUpdate() {
  const Engine::Transform* aim = target;
  if (!aim) return;
  Engine::Transform& self = *transform();
  const Engine::Vector3 goal = aim->position();
  // Aiming at the goal's x and z but the gun's own height leaves only a turn about the vertical
  // axis.
  self.LookAt(Engine::Vector3(goal.x, self.position().y, goal.z), Engine::Vec3::up);
  self.SetLocalEulerAngles(Engine::Vector3(0.0f, self.localEulerAngles().y, 0.0f));
}

void CopterGun::SpawnMissile() {
  Engine::Transform* spawn = MissileSpawnPoint;
  if (!MissileTemplate || !spawn) return;
  Missile* created = Engine::Instantiate(MissileTemplate, spawn, false);
  if (!created) return;
  created->transform()->SetLocalPosition(Engine::Vec3::zero);
  created->transform()->SetLocalRotation(Engine::IdentityRotation());
  missile = created;
}

void CopterGun::LaunchMissileFirst() { StartCoroutine(FirstLaunchRoutine()); }

void CopterGun::Fire(const Engine::RaycastHit& hit) {
  // The routine takes its arguments by value, since the hit is a local of Update and is gone
  // before the shot delay ends.
  StartCoroutine(ShotRoutine(hit.point, Engine::Ref<Engine::Transform>(hit.transform)));
}

Engine::Routine CopterGun::ShotRoutine(Engine::Vector3 point, Engine::Ref<Engine::Transform> hitTransform) {
  if (Engine::ParticleSystem* muzzle = muzzleParticle) muzzle->Play();
  if (Bullet* bullet = BulletTemplate) bullet->transform()->SetParent(nullptr);
  // The blast centre is the hit object's position, taken now in case it moves meanwhile.
  Engine::Vector3 centre = hitTransform ? hitTransform->position() : point;
  co_await Engine::WaitForSeconds(kShotDelay);

  if (Engine::ParticleSystem* effect = hitParticle) {
    effect->transform()->SetPosition(point);
    effect->Play();
  }
  // The centre follows the hit object if it still exists; the position taken before the wait
  // serves only when it was destroyed meanwhile.
  if (const Engine::Transform* hitNow = hitTransform) centre = hitNow->position();
  BossCubeManager* manager = BossCubeManager::Instance;
  // Cubes are gathered around the hit point but pushed from centre, and the two can differ.
  for (Engine::Collider* collider : Engine::Physics::OverlapSphere(point, destructionRadius, cubeLayer)) {
    BossCube* cube = collider->GetComponent<BossCube>();
    if (!cube) continue;
    if (manager) manager->DemolishedCubeList.emplace_back(cube);
    cube->Interact(centre, kShotForce);
  }
  if (manager) manager->SetDemolitionProgress();
}

Engine::Routine CopterGun::MissileLaunchRoutine() {
  if (Missile* held = missile) held->Launch(missileTarget);
  co_await Engine::WaitForSeconds(kRespawnDelay);
  // The launched missile stays in the missile field until this puts a new one there for the next
  // launch.
  SpawnMissile();
  co_await Engine::WaitForSeconds(kResumeDelay);
  disableFire = false;
  if (Engine::SplineFollower* spline = copterSpline) spline->SetEnabled(true);
  ShowCrosshair(true);
}

Engine::Routine CopterGun::FirstLaunchRoutine() {
  disableFire = true;
  co_await Engine::WaitForSeconds(kFirstLaunchDelay);
  ShowCrosshair(false);
  if (Engine::SplineFollower* spline = copterSpline) spline->SetEnabled(false);
  StartCoroutine(MissileLaunchRoutine());
  missileCounter = 0;
}

void CopterGun::ShowCrosshair(bool visible) {
  if (Engine::Transform* crosshair = crosshairTransform) crosshair->gameObject()->SetActive(visible);
}
