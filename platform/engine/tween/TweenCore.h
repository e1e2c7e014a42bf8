// The state every tween and sequence shares, and the per-frame stepping of one tween. Internal
// to the tween runner and the handles in Tween.h; game code uses those handles.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace Engine::Tween {

enum class LoopType { Restart, Yoyo };

namespace detail {

class Core {
 public:
  enum class State { Waiting, Running, Completed, Killed };

  virtual ~Core() = default;
  Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Moves the tween's clock (delay included) to `position` seconds and applies the value there.
  void Goto(double position);
  void Advance(float dt) { Goto(elapsed_ + dt); }
  // Jumps to the end and calls OnComplete (nothing when the tween is over or its target gone).
  void Complete();
  void Kill() {
    if (!IsDone()) state_ = State::Killed;
  }

  bool IsDone() const { return state_ == State::Completed || state_ == State::Killed; }
  State state() const { return state_; }
  // Delay plus all loops; infinite loops count as one loop.
  double FullDuration() const { return delay + static_cast<double>(duration) * (loops > 0 ? loops : 1); }
  bool TargetLost() const { return target && !target->alive; }

  float duration = 0.0f;
  float delay = 0.0f;
  Ease ease = kDefaultEase;
  int loops = 1;  // -1: forever
  LoopType loopType = LoopType::Restart;
  bool unscaled = false;
  bool inSequence = false;  // driven by a sequence, not by the runner
  std::shared_ptr<const LifeToken> target;
  std::function<void()> onUpdate;
  std::function<void()> onComplete;

 protected:
  // Reads start values; called once, when the delay is over.
  virtual void OnStart() {}
  // Moves to `position` seconds after the delay; returns true when the tween has finished.
  virtual bool Progress(double position);
  // Sets the value for eased progress `eased` (0 = start, 1 = end).
  virtual void Apply(float /*eased*/) {}
  // Sets the exact final value (the end, or the start after an even number of yoyo loops).
  virtual void ApplyFinal();
  // A completing Kill: the rest of the work at once (sequences fire their callbacks).
  virtual void FinishNow() { ApplyFinal(); }
  virtual void ApplyEnd() {}

  void Finish();

 private:
  double elapsed_ = 0.0;
  State state_ = State::Waiting;
};

}  // namespace detail
}  // namespace Engine::Tween
