// The Java listener "com.tamrel.gaid.engineproxy.EngineProxyListener": turns the Java side's
// AdvertisingIdInfoReceived(isLimitAdTrackingEnabled, id, errorMessage) into an answer of its
// service, on the Java side's thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string_view>

#include "android/AndroidJava.h"

namespace Tamrel::AdvertisingId {

class AdvertisingIdService;

class AndroidAdvertisingIdNativeProxy final : public ::Android::AndroidJavaProxy {
 public:
  static constexpr std::string_view JavaInterface = "com.tamrel.gaid.engineproxy.EngineProxyListener";

  explicit AndroidAdvertisingIdNativeProxy(AdvertisingIdService* service);

  ::Android::JavaValue Invoke(const std::string& methodName, ::Android::JavaArgs args) override;
  void AdvertisingIdInfoReceived(bool isLimitAdTrackingEnabled, const std::string& id, const std::string& errorMessage);
  // Stops forwarding; waits for an answer in progress on another thread. The service calls this
  // before it goes.
  void Detach();
  bool HasAnswered() const { return answered_.load(); }

 private:
  std::mutex mutex_;
  AdvertisingIdService* service_;
  std::atomic<bool> answered_{false};
};

}  // namespace Tamrel::AdvertisingId
