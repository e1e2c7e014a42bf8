// The per-frame pass over the running tweens.
#include "engine/tween/TweenRunner.h"

#include <algorithm>
#include <exception>

#include "engine/log/Debug.h"

namespace Engine::Tween {

// Registers one frame handler that advances the tweens with scaled and unscaled frame time. New
// tweens wait in added_ until a pass moves them into running_, so a callback that adds one does
// not grow the vector being walked. Finished tweens and those driven by a sequence are skipped,
// then erased after the pass. KillAll and activeCount look at both lists, because a tween may sit
// in either.
TweenRunner::TweenRunner(Runtime& runtime) : runtime_(runtime) {
  handler_ = runtime_.AddFrameHandler(FramePhase::AfterRoutines, [this] {
    const TimeState& time = runtime_.time();
    Advance(time.deltaTime, time.unscaledDeltaTime);
  });
}

TweenRunner::~TweenRunner() { runtime_.RemoveFrameHandler(handler_); }

TweenRunner& TweenRunner::Current() { return Runtime::Current().Subsystem<TweenRunner>(); }

void TweenRunner::Add(std::shared_ptr<detail::Core> tween) {
  if (tween) added_.push_back(std::move(tween));
}

std::size_t TweenRunner::activeCount() const {
  const auto live = [](const std::shared_ptr<detail::Core>& t) { return !t->IsDone() && !t->inSequence; };
  return static_cast<std::size_t>(std::count_if(running_.begin(), running_.end(), live) +
                                  std::count_if(added_.begin(), added_.end(), live));
}

void TweenRunner::KillAll(bool complete) {
  // A copy: completing runs callbacks, which may add tweens (or run inside a pass).
  std::vector<std::shared_ptr<detail::Core>> all = running_;
  all.insert(all.end(), added_.begin(), added_.end());
  for (const auto& tween : all) {
    if (tween->inSequence) continue;
    if (complete)
      tween->Complete();
    else
      tween->Kill();
  }
}

void TweenRunner::Advance(float deltaTime, float unscaledDeltaTime) {
  // The moved-from pointers left in added_ are null, so the list must be cleared before anything
  // walks it again.
  running_.insert(running_.end(), std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()));
  added_.clear();
  // Index loop over the tweens present at the start; callbacks only append to added_.
  const std::size_t count = running_.size();
  for (std::size_t i = 0; i < count; ++i) {
    detail::Core& tween = *running_[i];
    if (tween.inSequence || tween.IsDone()) continue;
    // An exception from one tween is logged and that tween killed, so the others still advance and
    // it does not throw again next frame.
    try {
      tween.Advance(tween.unscaled ? unscaledDeltaTime : deltaTime);
    } catch (...) {
      Debug::LogException(std::current_exception());
      tween.Kill();
    }
  }
  std::erase_if(running_, [](const std::shared_ptr<detail::Core>& t) { return t->IsDone() || t->inSequence; });
}

}  // namespace Engine::Tween
