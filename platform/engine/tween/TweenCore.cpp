// Stepping of one tween: delay, start capture, loops, easing, completion.
#include "engine/tween/TweenCore.h"

#include <cmath>

namespace Engine::Tween::detail {

void Core::Goto(double position) {
  if (IsDone()) return;
  if (TargetLost()) {
    state_ = State::Killed;
    return;
  }
  elapsed_ = position;
  if (elapsed_ < delay) return;
  if (state_ == State::Waiting) {
    state_ = State::Running;
    OnStart();
  }
  const bool finished = Progress(elapsed_ - delay);
  if (IsDone()) return;  // killed by a callback
  if (onUpdate) onUpdate();
  if (finished && !IsDone()) Finish();
}

bool Core::Progress(double position) {
  if (duration <= 0.0f) {
    ApplyFinal();
    return true;
  }
  const double loopLength = duration;
  // Negative `loops` skips this test and so runs on without end.
  if (loops > 0 && position >= loopLength * loops) {
    ApplyFinal();
    return true;
  }
  const double loop = std::floor(position / loopLength);
  float t = static_cast<float>((position - loop * loopLength) / loopLength);
  // With duration 2, position 2.5 is in loop 1 at t 0.25, which Yoyo turns into 0.75.
  if (loopType == LoopType::Yoyo && static_cast<long long>(loop) % 2 == 1) t = 1.0f - t;
  Apply(Evaluate(ease, t));
  return false;
}

void Core::ApplyFinal() {
  // An even number of Yoyo loops ends back at the start value.
  if (loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0)
    Apply(0.0f);
  else
    ApplyEnd();
}

void Core::Complete() {
  if (IsDone()) return;
  if (TargetLost()) {
    state_ = State::Killed;
    return;
  }
  // Completing during the delay still needs OnStart, as ApplyFinal may return to the start value.
  if (state_ == State::Waiting) {
    state_ = State::Running;
    OnStart();
  }
  FinishNow();
  if (!IsDone()) Finish();
}

void Core::Finish() {
  // Set before the callback, so that a nested Complete() returns at once.
  state_ = State::Completed;
  // Moved out first: the callback may replace it or drop the last handle.
  if (auto callback = std::move(onComplete)) callback();
}

}  // namespace Engine::Tween::detail
