// Helpers for the desktop privacy classes: a listener that records the consent screen's answers
// and the thread they came on, a way to let the Java-side thread finish what it was given, and
// a device profile that is put back after the test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "android/AndroidJava.h"
#include "device/DeviceProfile.h"

namespace PrivacyTest {

class ConsentListener final : public Android::AndroidJavaProxy {
 public:
  ConsentListener() : AndroidJavaProxy("com.tamrel.privacy.engineproxy.EngineProxyListener") {}

  Android::JavaValue Invoke(const std::string& methodName, Android::JavaArgs args) override {
    const std::lock_guard lock(mutex_);
    if (methodName == "ConsentUpdated") responses_.push_back(Android::Arg<std::string>(args, 0));
    if (!Android::JavaThread::IsCurrent()) offThread_ = true;
    return {};
  }
  std::optional<std::string> Take() {
    const std::lock_guard lock(mutex_);
    if (responses_.empty()) return std::nullopt;
    std::string response = responses_.front();
    responses_.pop_front();
    return response;
  }
  bool CalledOffJavaThread() {
    const std::lock_guard lock(mutex_);
    return offThread_;
  }

 private:
  std::mutex mutex_;
  std::deque<std::string> responses_;
  bool offThread_ = false;
};

// Returns once the Java-side thread has run everything posted before the call (it runs posts
// in order). False when it did not get there within the bound: a hang, not a timing check.
inline bool DrainJavaThread() {
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  Android::JavaThread::Post([done] { done->set_value(); });
  return future.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

// Sets the device for the test and restores the default one afterwards.
class ScopedDevice {
 public:
  explicit ScopedDevice(Android::DeviceProfile profile) { Android::DeviceProfile::SetCurrent(std::move(profile)); }
  ~ScopedDevice() { Android::DeviceProfile::SetCurrent(Android::DeviceProfile{}); }
  ScopedDevice(const ScopedDevice&) = delete;
  ScopedDevice& operator=(const ScopedDevice&) = delete;
};

}  // namespace PrivacyTest
