// Sequence timeline: items are stepped in the order they were added, so a step that ends in a
// frame sets its final value before the next step (starting in that frame) reads its start.
#include "engine/tween/SequenceCore.h"

#include <algorithm>

namespace Engine::Tween::detail {

void SequenceCore::Place(double start, std::shared_ptr<Core> tween) {
  if (!tween || tween.get() == this || tween->inSequence) return;
  tween->inSequence = true;
  length_ = std::max(length_, start + tween->FullDuration());
  UpdateDuration();
  items_.push_back({start, std::move(tween), {}, false});
}

void SequenceCore::Append(std::shared_ptr<Core> tween) {
  lastAppendStart_ = length_;
  Place(length_, std::move(tween));
}

void SequenceCore::Join(std::shared_ptr<Core> tween) { Place(lastAppendStart_, std::move(tween)); }

void SequenceCore::Insert(double time, std::shared_ptr<Core> tween) { Place(std::max(0.0, time), std::move(tween)); }

void SequenceCore::InsertCallback(double time, std::function<void()> callback) {
  if (!callback) return;
  time = std::max(0.0, time);
  length_ = std::max(length_, time);
  UpdateDuration();
  items_.push_back({time, nullptr, std::move(callback), false});
}

bool SequenceCore::Progress(double position) {
  // Index loop: a callback may append to this sequence (the new items run from the next frame).
  const std::size_t count = items_.size();
  for (std::size_t i = 0; i < count && !IsDone(); ++i) {
    Item& item = items_[i];
    if (position < item.start) continue;
    if (item.tween) {
      if (item.tween->IsDone()) continue;
      const std::shared_ptr<Core> tween = item.tween;  // the item vector may grow during the step
      tween->Goto(position - item.start);
      if (tween->state() == State::Killed) {
        // A step whose target is gone ends the whole sequence, without callbacks.
        Kill();
        return false;
      }
    } else if (!item.fired) {
      item.fired = true;
      const auto callback = item.callback;
      callback();
    }
  }
  if (IsDone() || position < length_) return false;
  FinishNow();
  return true;
}

void SequenceCore::FinishNow() {
  for (std::size_t i = 0; i < items_.size() && !IsDone(); ++i) {
    Item& item = items_[i];
    if (item.tween) {
      const std::shared_ptr<Core> tween = item.tween;
      tween->Complete();
    } else if (!item.fired) {
      item.fired = true;
      const auto callback = item.callback;
      callback();
    }
  }
}

}  // namespace Engine::Tween::detail
