// AimControl: the player's steering of the gun. It listens to TouchManager's callbacks and puts
// the gun's target under the finger, on the boss: a drag sweeps the gun across the structure.
// A touch that begins on an on-screen control (a raycast target of the UI) steers nothing.
#pragma once

#include <optional>

#include "engine/Engine.h"
#include "game/play/controls/TouchInput.h"

class TouchManager;

class AimControl : public Engine::Component {
 public:
  Engine::Ref<TouchManager> touchManager;
  Engine::Ref<Engine::Transform> target;
  Engine::Vector3 centre{0.0f};       // the boss's centre; aim points lie on the upright plane through it
  Engine::Vector3 halfExtents{1.0f};  // how far from the centre the target may go, per axis

  void Start() override;
  void OnDestroy() override;

  // Where a finger at this screen point aims: the main camera's ray through it meets the
  // upright plane through `centre` that faces the camera; the point is kept inside the box.
  // Nothing when there is no camera or the ray runs parallel to the plane or away from it.
  std::optional<Engine::Vector3> AimPoint(const Engine::Vector2& screen) const;
  bool steering() const { return steering_; }

 private:
  void Began(const TouchInput& touch);
  void Moved(const TouchInput& touch);
  void Steer(const Engine::Vector2& screen);
  bool steering_ = false;
};
