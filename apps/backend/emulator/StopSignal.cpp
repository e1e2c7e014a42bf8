// The shutdown flag with an interruptible wait.
#include "StopSignal.h"

namespace Backend {

void StopSignal::Trigger() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

bool StopSignal::Triggered() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool StopSignal::WaitFor(std::chrono::milliseconds duration) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, duration, [this] { return stopping_; });
}

}  // namespace Backend
