// BossCube: one small cube of the boss structure. It stands as a trigger until a shot or a
// missile knocks it loose (physics body, explosion impulse, hidden 3 s later) or glues it to
// a clump centre that it then follows.
#pragma once

#include "engine/Engine.h"
#include "engine/physics/Collider.h"

class BossCube : public Engine::Component {
 public:
  static constexpr float kHideDelay = 3.0f;
  static constexpr float kExplosionRadius = 10.0f;
  static constexpr float kUpwardsModifier = 1.0f;

  Engine::Ref<Engine::BoxCollider> boxCollider;
  bool IsActivated = false;
  bool Stuck = false;
  bool IsIntreacted = false;
  Engine::Ref<Engine::Transform> followparent;
  Engine::Vector3 offset{0.0f};

  void Awake() override;
  void Start() override;

  // Knocks the cube loose once; a cube glued to a clump centre stays glued.
  void Interact(const Engine::Vector3& expolisonCenter, float force);
  void SetParent(Engine::Transform* followparent);
  void Disable();

  // Places the cube at followparent's position + offset (position only), when glued.
  void Follow();

 private:
  void StartFollowing();
  Engine::Routine HideLater();
};

// Moves a glued cube with its clump centre every frame. Only glued cubes carry one, so the
// thousands of standing and loose cubes cost the frame loop nothing.
class BossCubeFollower final : public Engine::Component {
 public:
  Engine::Ref<BossCube> cube;
  void Update() override;
};
