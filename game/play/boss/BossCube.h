// BossCube: one small cube of the boss structure. It stands as a trigger until a shot or a
// missile knocks it loose (physics body, explosion impulse, hidden 3 s later) or glues it to
// a clump centre that it then follows.
#pragma once

#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Collider.h"

class BossCube final : public Engine::Component {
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

  // Cubes knocked loose together, hidden together kHideDelay later by one timer instead of one
  // per cube. A cube whose object is switched off in between is left alone, as its own timer
  // would have been stopped with it.
  class HideBatch {
   public:
    // Starts the timer on `owner` (it must stay active for the wait), or one per cube when
    // there is no owner. The batch is empty afterwards.
    void Start(Engine::Component* owner);

   private:
    friend class BossCube;
    static Engine::Routine HideLater(std::vector<Engine::Ref<BossCube>> cubes);
    std::vector<Engine::Ref<BossCube>> cubes_;
  };

  void Awake() override;
  void Start() override;
  void OnDisable() override;

  // Knocks the cube loose once; a cube glued to a clump centre stays glued. Its hiding joins
  // `batch` when given, else it gets a timer of its own.
  void Interact(const Engine::Vector3& expolisonCenter, float force, HideBatch* batch = nullptr);
  void SetParent(Engine::Transform* followparent);
  void Disable();

  // Places the cube at followparent's position + offset (position only), when glued.
  void Follow();

 private:
  void StartFollowing();
  Engine::Routine HideLater();
  bool hidePending_ = false;  // in a batch's timer, and not switched off since
};

// Moves a glued cube with its clump centre every frame. Only glued cubes carry one, so the
// thousands of standing and loose cubes cost the frame loop nothing.
class BossCubeFollower final : public Engine::Component {
 public:
  Engine::Ref<BossCube> cube;
  void Update() override;
};
