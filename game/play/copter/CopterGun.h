// CopterGun: aims along the gun, slides the crosshair to the aim point, fires every fireSpeed
// seconds once the first missile has been launched, and launches a missile every fifth shot.
#pragma once

#include <cstdint>

#include "engine/Engine.h"
#include "engine/camera/Camera.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/path/SplineFollower.h"
#include "engine/physics/Physics.h"

// Holds the gun's tuning values, its links to scene objects and the state shared between the frame
// methods and the coroutines. Update writes the target point and counts shots; the launch routines
// read that target, replace the missile and switch firing back on.
class Missile;
class Bullet;
class LaunchButton;

class CopterGun : public Engine::Component {
 public:
  static constexpr float kAimDistance = 100.0f;
  static constexpr float kShotForce = 3.0f;
  static constexpr float kShotDelay = 0.1f;
  static constexpr float kRespawnDelay = 0.1f;
  // Together with the other waits, firing begins 2.0 + 0.1 + 3.0 = 5.1 s after LaunchMissileFirst.
  static constexpr float kResumeDelay = 3.0f;
  static constexpr float kFirstLaunchDelay = 2.0f;
  // The shot that reaches this count is still fired, alongside the missile.
  static constexpr std::int32_t kShotsPerMissile = 5;

  Engine::TemplateOf<Missile> MissileTemplate;
  Engine::Ref<Engine::Transform> MissileSpawnPoint;
  Engine::Ref<Engine::SplineFollower> copterSpline;
  Engine::Ref<Missile> missile;
  // Share of the remaining way covered per second: at 1.0, a 0.02 s frame closes 2 percent of the
  // gap.
  float crosshairSensitivity = 1.0f;
  Engine::Ref<Engine::Transform> target;
  Engine::Ref<Engine::ParticleSystem> muzzleParticle;
  Engine::Ref<Engine::Transform> bulletSpawnPoint;
  Engine::Ref<Bullet> BulletTemplate;
  float fireSpeed = 0.2f;
  float elapsedTime = 0.0f;
  Engine::Ref<Engine::Camera> camera;
  Engine::LayerMask cubeLayer;
  Engine::Ref<Engine::Transform> crosshairTransform;
  Engine::Ref<Engine::Transform> joysticTransform;
  Engine::Ref<Engine::ParticleSystem> hitParticle;
  float destructionRadius = 0.75f;
  bool disableFire = true;
  // FirstLaunchRoutine sets this to 0; counting up from -100 would take 105 shots to reach a
  // launch.
  std::int32_t missileCounter = -100;
  Engine::Vector3 missileTarget{0.0f};
  bool missileLaunchedOnce = false;
  Engine::Ref<LaunchButton> launchButton;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

  void SpawnMissile();
  void LaunchMissileFirst();
  void Fire(const Engine::RaycastHit& hit);
  Engine::Routine MissileLaunchRoutine();

 private:
  Engine::Routine FirstLaunchRoutine();
  Engine::Routine ShotRoutine(Engine::Vector3 point, Engine::Ref<Engine::Transform> hitTransform);
  void ShowCrosshair(bool visible);
};
