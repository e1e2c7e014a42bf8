// The impression thread: a queue and one worker that drains it.
#include "sdks/mediation/ImpressionThread.h"

#include <exception>
#include <utility>

#include "engine/log/Debug.h"

namespace Engine::Mediation {

// Runs posted work in order on one worker, which Post starts on first use. The mutex guards the
// queue and the stop flag; the destructor sets the flag, wakes the worker and joins it.
ImpressionThread::~ImpressionThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ImpressionThread::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    pending_.push_back(std::move(work));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void ImpressionThread::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    // Empty after the wait means stopping, so queued work is finished first.
    if (pending_.empty()) return;
    auto work = std::move(pending_.front());
    pending_.pop_front();
    // Unlocked while working, so the work may itself call Post.
    lock.unlock();
    try {
      work();
    } catch (const std::exception& error) {
      Debug::LogError(std::string("Mediation SDK: an impression listener failed: ") + error.what());
    }
    lock.lock();
  }
}

}  // namespace Engine::Mediation
