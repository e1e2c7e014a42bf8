// Pausing on focus loss.
#include "game/play/level/FocusPause.h"

void FocusPause::OnApplicationFocus(bool focused) {
  if (!focused && !paused_) {
    paused_ = true;
    scaleBefore_ = Engine::Time::timeScale();
    Engine::Time::SetTimeScale(0.0f);
  } else if (focused && paused_) {
    paused_ = false;
    Engine::Time::SetTimeScale(scaleBefore_);
  }
}

// A scene change while paused must not leave the next scene frozen.
void FocusPause::OnDestroy() {
  if (paused_) Engine::Time::SetTimeScale(scaleBefore_);
}
