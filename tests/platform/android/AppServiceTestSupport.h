// A listener for the remote-configuration wrapper that records its calls and the thread they
// came on, with a bounded wait for the next one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "android/AndroidJava.h"
#include "android/appservices/RemoteConfigWrapper.h"

namespace AppServiceTest {

class RecordingListener final : public Android::AndroidJavaProxy {
 public:
  RecordingListener() : AndroidJavaProxy(Android::RemoteConfigWrapper::ListenerInterface) {}

  Android::JavaValue Invoke(const std::string& methodName, Android::JavaArgs) override {
    const std::lock_guard lock(mutex_);
    calls_.push_back(methodName);
    if (!Android::JavaThread::IsCurrent()) offThread_ = true;
    changed_.notify_all();
    return {};
  }

  // The next call; none when nothing came within the bound (a hang, not a timing check).
  std::optional<std::string> Next() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return !calls_.empty(); })) return std::nullopt;
    std::string call = calls_.front();
    calls_.pop_front();
    return call;
  }
  bool CalledOffJavaThread() {
    const std::lock_guard lock(mutex_);
    return offThread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> calls_;
  bool offThread_ = false;
};

}  // namespace AppServiceTest
