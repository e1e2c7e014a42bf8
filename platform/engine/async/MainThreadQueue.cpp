// Main-thread work queue.
#include "engine/async/MainThreadQueue.h"

#include "engine/log/Debug.h"

namespace Engine {
namespace {

// Collects callables under a mutex and runs them in batches on the thread that drains them.
// Dispatch runs work at once or posts it, depending on whether the caller is on the thread that
// constructed the published queue. One mutex guards that shared pointer, and each queue has its
// own for its pending list.
std::mutex currentMutex;
std::shared_ptr<MainThreadQueue> currentQueue;

}  // namespace

MainThreadQueue::MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

void MainThreadQueue::Post(std::function<void()> work) {
  if (!work) return;
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(work));
}

std::size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the batch under the lock but running it outside lets work call Post without
    // deadlocking on this non-recursive mutex.
    batch.swap(pending_);
  }
  for (auto& work : batch) {
    try {
      work();
    } catch (...) {
      Debug::LogException(std::current_exception());
    }
  }
  return batch.size();
}

void MainThreadQueue::Clear() {
  // Declared outside the locked block, so the callables are destroyed after the unlock.
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(pending_);
  }
}

std::size_t MainThreadQueue::PendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

std::shared_ptr<MainThreadQueue> MainThreadQueue::Current() {
  std::lock_guard lock(currentMutex);
  return currentQueue;
}

void MainThreadQueue::SetCurrent(std::shared_ptr<MainThreadQueue> queue) {
  std::lock_guard lock(currentMutex);
  currentQueue = std::move(queue);
}

bool MainThreadQueue::OnMainThread() {
  auto queue = Current();
  return !queue || queue->IsMainThread();
}

void MainThreadQueue::Dispatch(std::function<void()> work) {
  auto queue = Current();
  if (!queue || queue->IsMainThread()) {
    work();
  } else {
    queue->Post(std::move(work));
  }
}

}  // namespace Engine
