// Work handed to the main thread from other threads, run once per frame by the runtime.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

class MainThreadQueue {
 public:
  MainThreadQueue();

  // Safe from any thread.
  void Post(std::function<void()> work);
  // Runs the work posted before the call, in order; work posted meanwhile waits for the next
  // drain. Returns how many items ran. Main thread only.
  std::size_t Drain();
  void Clear();
  std::size_t PendingCount() const;

  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // The queue of the running runtime, or null. Safe from any thread.
  static std::shared_ptr<MainThreadQueue> Current();
  // Runs `work` at once when called on the main thread (or when no runtime runs), else posts it.
  static void Dispatch(std::function<void()> work);
  static bool OnMainThread();

 private:
  friend class Runtime;
  static void SetCurrent(std::shared_ptr<MainThreadQueue> queue);

  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::thread::id mainThread_;
};

}  // namespace Engine
