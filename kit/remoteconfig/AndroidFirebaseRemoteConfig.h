// The Android bridge of the remote configuration: a thin layer over the Java wrapper
// "com.tamrel.firebase.remoteconfig.FirebaseRemoteConfigWrapper", reporting through its
// listener proxy. Callbacks and the events they raise run on the Java-side thread; do not
// destroy the bridge from inside its own event handlers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "android/AndroidJava.h"
#include "kit/remoteconfig/IFirebaseRemoteConfig.h"

namespace Tamrel::Firebase::Android {

class AndroidFirebaseRemoteConfigNativeProxy;

class AndroidFirebaseRemoteConfig final : public IFirebaseRemoteConfig {
 public:
  static constexpr std::string_view FullName = "Tamrel.Firebase.Android.AndroidFirebaseRemoteConfig";
  static constexpr std::string_view FirebaseRemoteConfigJavaClass = "com.tamrel.firebase.remoteconfig.FirebaseRemoteConfigWrapper";
  static constexpr std::int64_t MinimumFetchInterval = 3600;

  AndroidFirebaseRemoteConfig();
  ~AndroidFirebaseRemoteConfig() override;

  ::Engine::Event<>& FirebaseRemoteConfigInitializedSuccessful() override { return initializedSuccessful_; }
  ::Engine::Event<const RemoteConfigMap&>& RemoteConfigLoadingSucceeded() override { return loadingSucceeded_; }
  ::Engine::Event<>& RemoteConfigLoadingFailed() override { return loadingFailed_; }
  bool IsRemoteConfigInitialized() const override { return isRemoteConfigInitialized_; }
  bool IsInitialized() const override { return isInitialized_; }
  bool IsRemoteConfigLoaded() const override;
  RemoteConfigMap RemoteConfig() const override;
  void FetchRemoteConfig() override;
  void Initialize() override;
  void Deinitialize() override;

  // The listener's callbacks, forwarded by the proxy.
  void OnInitializeSucceeded();
  void OnFetchSucceeded();
  void OnFetchFailed();

 private:
  void LogStep(std::string_view step) const;
  ::Android::AndroidJavaObject JavaWrapper() const;
  // The Java side calls back on a thread of its own; listeners start routines and make scene
  // objects, so the events are raised on the main thread (at once when already there), and not
  // at all once this bridge is gone.
  void RaiseOnMainThread(std::function<void()> raise);

  mutable std::mutex mutex_;
  ::Android::AndroidJavaObject remoteConfigJava_;
  std::shared_ptr<AndroidFirebaseRemoteConfigNativeProxy> proxy_;
  std::atomic<bool> isRemoteConfigInitialized_ = false;
  std::atomic<bool> isInitialized_ = false;
  bool initializing_ = false;
  RemoteConfigMap remoteConfig_;
  ::Engine::Event<> initializedSuccessful_;
  ::Engine::Event<const RemoteConfigMap&> loadingSucceeded_;
  ::Engine::Event<> loadingFailed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Tamrel::Firebase::Android
