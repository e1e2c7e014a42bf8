// TweenRunner: the runtime subsystem that advances every running tween and sequence once per
// frame, after the routines (FramePhase::AfterRoutines), with scaled or unscaled frame time.
// Tweens added during a frame's pass (from a callback) start advancing in the next frame;
// tweens added before the pass (say in Update) advance in the same frame. Tweens that end or
// are killed are dropped after the pass.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/runtime/Runtime.h"
#include "engine/tween/TweenCore.h"

namespace Engine::Tween {

class TweenRunner final : public RuntimeSubsystem {
 public:
  explicit TweenRunner(Runtime& runtime);
  ~TweenRunner() override;
  TweenRunner(const TweenRunner&) = delete;
  TweenRunner& operator=(const TweenRunner&) = delete;

  // The runner of the running engine (created on first use).
  static TweenRunner& Current();

  void Add(std::shared_ptr<detail::Core> tween);
  // Tweens and sequences the runner drives (not counting the steps inside sequences).
  std::size_t activeCount() const;
  void KillAll(bool complete = false);

  // One pass over the running tweens; called by the frame loop.
  void Advance(float deltaTime, float unscaledDeltaTime);

 private:
  Runtime& runtime_;
  int handler_ = 0;
  std::vector<std::shared_ptr<detail::Core>> running_;
  std::vector<std::shared_ptr<detail::Core>> added_;
};

}  // namespace Engine::Tween
