// Hand: the tutorial's cartoon hand; rides the joystick knob, or taps the launch button and
// comes back.
#pragma once

#include <functional>

#include "engine/Engine.h"
#include "engine/tween/Tween.h"

class JoystickHandle;

class Hand : public Engine::Component {
 public:
  static constexpr float kPressScale = 0.8f;
  static constexpr float kPressDuration = 0.2f;
  static constexpr float kReleaseDuration = 0.1f;
  static constexpr float kReturnDuration = 0.1f;

  bool withJoystick = true;
  Engine::Ref<JoystickHandle> joystickHandle;
  Engine::Tween::Sequence sequence;

  void Update() override;

  void Move(const Engine::Vector3& pos, float moveDuration, std::function<void()> completedAction = {});
  void Click(float delay, std::function<void()> completedAction = {});
  void BackToJoystick();

 private:
  Engine::Vector3 KnobPosition() const;
};
