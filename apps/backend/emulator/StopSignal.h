// Backend::StopSignal: the server's shutdown flag, which delayed and stalled answers wait on so
// that stopping the server ends them at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Backend {

class StopSignal {
 public:
  void Trigger();
  bool Triggered() const;
  // Waits up to `duration`; true when the server is stopping.
  bool WaitFor(std::chrono::milliseconds duration) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
};

}  // namespace Backend
