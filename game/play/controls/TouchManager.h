// TouchManager: the one touch poller; turns the first finger into a TouchInput each frame and
// announces start, move and end to whoever listens.
#pragma once

#include <functional>

#include "engine/Engine.h"
#include "game/play/controls/TouchInput.h"

class TouchManager : public Engine::Component {
 public:
  static inline Engine::Ref<TouchManager> Instance;

  TouchInput _touch;
  bool isActive = true;
  TouchEvent onTouchBegan;
  TouchEvent onTouchMoved;
  TouchEvent onTouchEnded;
  std::function<void()> OnTouch;

  void Awake() override;
  void Update() override;

 private:
  void ApplyTouchForCurrentPlatform();
};
