// The mediation stand-in's impression thread: impression callbacks run here, one at a time and
// in order, as the real SDK reports impressions from a thread of its own.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Engine::Mediation {

class ImpressionThread {
 public:
  ImpressionThread() = default;
  // Runs the work already posted, then joins the thread.
  ~ImpressionThread();
  ImpressionThread(const ImpressionThread&) = delete;
  ImpressionThread& operator=(const ImpressionThread&) = delete;

  // Safe from any thread; the thread starts with the first work.
  void Post(std::function<void()> work);

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace Engine::Mediation
