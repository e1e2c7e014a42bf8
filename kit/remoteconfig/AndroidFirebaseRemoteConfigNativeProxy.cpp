// Forwarding the Java listener's calls to the bridge.
#include "kit/remoteconfig/AndroidFirebaseRemoteConfigNativeProxy.h"

#include "kit/remoteconfig/AndroidFirebaseRemoteConfig.h"

namespace Tamrel::Firebase::Android {

// Translates the Java listener's calls, which arrive as method names, into calls on the bridge,
// under a lock shared with Detach so that the bridge cannot go away in the middle of one.
AndroidFirebaseRemoteConfigNativeProxy::AndroidFirebaseRemoteConfigNativeProxy(AndroidFirebaseRemoteConfig* handler)
    : AndroidJavaProxy(std::string(JavaInterface)), handler_(handler) {}

::Android::JavaValue AndroidFirebaseRemoteConfigNativeProxy::Invoke(const std::string& methodName, ::Android::JavaArgs args) {
  // Recursive, because a callback may lead to Detach on this same thread.
  const std::lock_guard lock(mutex_);
  // After Detach, late calls end here with an empty value.
  if (handler_ == nullptr) return {};
  if (methodName == "InitializeSucceeded") {
    handler_->OnInitializeSucceeded();
  } else if (methodName == "FetchSucceeded") {
    handler_->OnFetchSucceeded();
  } else if (methodName == "FetchFailed") {
    handler_->OnFetchFailed();
  } else {
    return AndroidJavaProxy::Invoke(methodName, args);
  }
  return {};
}

void AndroidFirebaseRemoteConfigNativeProxy::Detach() {
  const std::lock_guard lock(mutex_);
  handler_ = nullptr;
}

}  // namespace Tamrel::Firebase::Android
