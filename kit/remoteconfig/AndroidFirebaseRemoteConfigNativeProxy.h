// The Java listener "com.tamrel.firebase.remoteconfig.engineproxy.EngineProxyListener" of the
// remote configuration bridge: forwards InitializeSucceeded, FetchSucceeded and FetchFailed to
// its handler, on the Java-side thread.
#pragma once

#include <mutex>
#include <string_view>

#include "android/AndroidJava.h"

namespace Tamrel::Firebase::Android {

class AndroidFirebaseRemoteConfig;

class AndroidFirebaseRemoteConfigNativeProxy final : public ::Android::AndroidJavaProxy {
 public:
  static constexpr std::string_view JavaInterface = "com.tamrel.firebase.remoteconfig.engineproxy.EngineProxyListener";

  explicit AndroidFirebaseRemoteConfigNativeProxy(AndroidFirebaseRemoteConfig* handler);

  ::Android::JavaValue Invoke(const std::string& methodName, ::Android::JavaArgs args) override;
  // Stops forwarding; waits for a callback in progress on another thread. The handler calls
  // this before it goes.
  void Detach();

 private:
  std::recursive_mutex mutex_;
  AndroidFirebaseRemoteConfig* handler_;
};

}  // namespace Tamrel::Firebase::Android
