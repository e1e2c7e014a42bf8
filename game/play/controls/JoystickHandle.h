// JoystickHandle: a joystick knob that mirrors where the gun's crosshair sits relative to the
// joystick's base; parked at the centre while suspended.
#pragma once

#include "engine/Engine.h"
#include "engine/camera/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

class JoystickHandle : public Engine::Component {
 public:
  static constexpr float kFollowShare = 0.5f;

  Engine::Ref<Engine::UI::Canvas> canvas;
  Engine::Vector2 input{0.0f};
  Engine::Ref<Engine::UI::RectTransform> background;
  Engine::Ref<Engine::UI::RectTransform> handle;
  float handleRange = 1.0f;
  float deadZone = 0.0f;
  Engine::Ref<Engine::UI::RectTransform> crosshair;
  Engine::Ref<Engine::Camera> cam;
  bool isMoving = true;

  Engine::UI::RectTransform* Handle() const { return handle; }

  void Awake() override;
  void Update() override;

  void Move();
  void Suspend();
  void Continue();
  void HandleInput(float magnitude, const Engine::Vector2& normalised, const Engine::Vector2& radius,
                   Engine::Camera* camera);
};
