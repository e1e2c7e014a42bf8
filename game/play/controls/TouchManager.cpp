// Touch polling and dispatch.
#include "game/play/controls/TouchManager.h"

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"

namespace {

Engine::Vector2 ToWorld(const Engine::Vector2& screen) {
  const Engine::Camera* cam = Engine::Camera::main();
  // Without a main camera the world positions are plain screen pixels.
  if (!cam) return screen;
  const Engine::Vector3 world = cam->ScreenToWorldPoint(Engine::Vector3(screen, 0.0f));
  return {world.x, world.y};
}

}  // namespace

void TouchManager::Awake() {
  // The first live manager stays; a later one removes itself and leaves Instance alone.
  if (TouchManager* live = Instance; live && live != this) {
    Destroy(this);
    return;
  }
  Instance = this;
}

void TouchManager::Update() {
  // The Instance test keeps a second manager from announcing the same finger again.
  if (!isActive || Instance.get() != this) return;
  // Comes before the dispatch, which would otherwise announce the previous frame's phase once
  // more.
  ApplyTouchForCurrentPlatform();
  switch (_touch.Phase) {
    case TouchInput::TouchPhase::Started:
      if (onTouchBegan) onTouchBegan(_touch);
      if (OnTouch) OnTouch();
      break;
    case TouchInput::TouchPhase::Moved:
      if (onTouchMoved) onTouchMoved(_touch);
      break;
    case TouchInput::TouchPhase::Ended:
      if (onTouchEnded) onTouchEnded(_touch);
      break;
    case TouchInput::TouchPhase::NotActive:
      break;
  }
}

void TouchManager::ApplyTouchForCurrentPlatform() {
  if (Engine::Input::touchCount() == 0) {
    // Only the phase changes, so the last positions remain readable after the finger has left.
    _touch.Phase = TouchInput::TouchPhase::NotActive;
    return;
  }
  const Engine::Touch finger = Engine::Input::GetTouch(0);
  const Engine::Vector2 s = finger.position;
  const Engine::Vector2 w = ToWorld(s);
  switch (finger.phase) {
    case Engine::TouchPhase::Began:
      _touch.Phase = TouchInput::TouchPhase::Started;
      _touch.FirstScreenPosition = _touch.ScreenPosition = s;
      _touch.FirstWorldPosition = _touch.WorldPosition = w;
      break;
    case Engine::TouchPhase::Moved:
    // A resting finger counts as moved, so listeners hear of it each frame while it is held.
    case Engine::TouchPhase::Stationary:
      _touch.Phase = TouchInput::TouchPhase::Moved;
      // Taken before the position is overwritten, or it would be zero: from x = 100 to 130 the
      // delta is 30.
      _touch.DeltaScreenPosition = s - _touch.ScreenPosition;
      _touch.DeltaWorldPosition = w - _touch.WorldPosition;
      _touch.ScreenPosition = s;
      _touch.WorldPosition = w;
      break;
    case Engine::TouchPhase::Ended:
    case Engine::TouchPhase::Canceled:
      // The end carries the position of the last start or move, not the finger's current one.
      _touch.Phase = TouchInput::TouchPhase::Ended;
      break;
  }
}
