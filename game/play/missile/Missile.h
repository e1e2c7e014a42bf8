// Missile: hangs under the helicopter until launched, slides out, turns to the aim point and
// flies past it; on touching the boss it blasts the cubes around it loose, gluing some into
// clumps when the blast is large. The first missile of the run has a chase camera.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"

class BossCube;
class MissileCamera;
class Rotate;

class Missile : public Engine::Component {
 public:
  static constexpr float kBlastForce = 5.0f;
  static constexpr float kJointForce = 3.0f;
  static constexpr float kPathLength = 10.0f;
  static constexpr float kOvershoot = 5.0f;
  static constexpr float kSlideDuration = 0.5f;
  static constexpr float kTurnDuration = 0.25f;
  static constexpr float kFastFlightShare = 0.2f;

  // Set once the first missile's camera is freed; no later missile of the run uses a camera.
  // Kept with the running engine, so that a new run starts with its first missile's camera.
  static bool cameraDeactive();
  static void SetCameraDeactive(bool deactive);

  Engine::Ref<Rotate> rotate;
  Engine::Ref<Engine::ParticleSystem> hitParticle;
  std::vector<Engine::Ref<Engine::GameObject>> particles;
  float speed = 2.0f;
  Engine::LayerMask cubeMask;
  float destructionRadius = 5.0f;
  Engine::Ref<MissileCamera> camera;
  float cameraFollowDuration = 0.0f;
  float cameraFreeDistance = 0.0f;
  float cameraMoveDuration = 0.25f;
  Engine::Ref<Engine::Transform> cameraParent;
  bool isCameraFollowing = false;
  float elapsedTime = 0.0f;
  Engine::Ref<Engine::Collider> collider;
  Engine::Tween::Sequence seq;
  bool initialCamera = false;
  std::int32_t maxVisibleCube = 500;
  std::int32_t cubeResolution = 200;
  float stuckCubeSize = 1.5f;

  void Awake() override;
  void OnTriggerEnter(Engine::Collider& other) override;

  void Launch(const Engine::Vector3& targetPos);
  void ActivateCamera(bool isActivated);
  void ActivateParticles(bool isActivated);
  void SetCameraFree();
  void MoveUpdate();
  // The impact; `bossCube` is the touched cube, or null when the touched collider has none.
  void Interact(BossCube* bossCube);
  void CreateStuck(BossCube* randomCube, std::vector<Engine::Ref<BossCube>>& bossCubeList);
  // Number of clumps a blast of `hitCount` cubes forms.
  static std::int32_t ClumpCount(std::int32_t hitCount, std::int32_t maxVisible, std::int32_t resolution);

 private:
  Engine::Routine CameraStartRoutine();
  void StartFlight(const Engine::Vector3& targetPos);
  bool impacted_ = false;
};
