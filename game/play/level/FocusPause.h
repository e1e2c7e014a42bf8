// FocusPause: stops game time while the window has lost the focus and gives it back after.
#pragma once

#include "engine/Engine.h"

class FocusPause : public Engine::Component {
 public:
  void OnApplicationFocus(bool focused) override;
  void OnDestroy() override;
  bool paused() const { return paused_; }

 private:
  bool paused_ = false;
  float scaleBefore_ = 1.0f;
};
