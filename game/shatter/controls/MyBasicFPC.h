// First-person walking on the keyboard through the object's character controller.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/physics/CharacterController.h"

namespace Orvane::Global {

// A/D strafe by ZSpeed, W/S walk by XSpeed, per frame.
class MyBasicFPC : public Engine::Component {
 public:
  float XSpeed = 0.02f;
  float ZSpeed = 0.02f;
  Engine::Ref<Engine::CharacterController> controller;
  Engine::Vector3 MoveVector{0.0f, 0.0f, 0.0f};

  // The engine has no cursor of its own here; the lock is kept as a flag that views may read.
  static bool CursorLocked() { return cursorLocked_; }

  void Start() override;
  void Update() override;

 private:
  static inline bool cursorLocked_ = false;
};

}  // namespace Orvane::Global
