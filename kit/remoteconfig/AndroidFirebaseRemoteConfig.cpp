// The Android bridge: Java wrapper calls and the listener's callbacks.
#include "kit/remoteconfig/AndroidFirebaseRemoteConfig.h"

#include <string>

#include "engine/async/MainThreadQueue.h"
#include "engine/log/Milestones.h"
#include "kit/core/logger/Log.h"
#include "kit/remoteconfig/AndroidFirebaseRemoteConfigNativeProxy.h"

namespace Tamrel::Firebase::Android {
namespace {
// Drives the Java wrapper and turns its listener's callbacks into main-thread events. Initialize
// obtains the wrapper and hands it a proxy; FetchRemoteConfig needs that wrapper, and its outcome
// returns through the same proxy. OnFetchSucceeded copies the Java entries into a map, stores it
// and passes it to listeners. One mutex guards the wrapper handle, the proxy, the starting flag
// and the map, while calls into the wrapper are made with it free.
constexpr std::string_view ShortName = "AndroidFirebaseRemoteConfig";
constexpr std::string_view Milestone = "remote-config";
}  // namespace

AndroidFirebaseRemoteConfig::AndroidFirebaseRemoteConfig() = default;

AndroidFirebaseRemoteConfig::~AndroidFirebaseRemoteConfig() {
  // The Java side may still hold the proxy, so it must lose its pointer to this bridge first.
  // Events already queued are dropped because alive_ expires.
  if (proxy_) proxy_->Detach();
}

void AndroidFirebaseRemoteConfig::LogStep(std::string_view step) const { Log::InfoFormat("{0} {1}.", ShortName, step); }

::Android::AndroidJavaObject AndroidFirebaseRemoteConfig::JavaWrapper() const {
  const std::lock_guard lock(mutex_);
  return remoteConfigJava_;
}

bool AndroidFirebaseRemoteConfig::IsRemoteConfigLoaded() const {
  const std::lock_guard lock(mutex_);
  // The map itself is the flag, so a fetch that brings no entries does not count as loaded.
  return !remoteConfig_.empty();
}

RemoteConfigMap AndroidFirebaseRemoteConfig::RemoteConfig() const {
  const std::lock_guard lock(mutex_);
  return remoteConfig_;
}

void AndroidFirebaseRemoteConfig::Initialize() {
  ::Android::AndroidJavaObject wrapper;
  std::shared_ptr<AndroidFirebaseRemoteConfigNativeProxy> proxy;
  {
    const std::lock_guard lock(mutex_);
    // Asked twice (the core's hook and the service): the Java side is initialized once.
    if (isInitialized_ || initializing_) return;
    // Set under the same lock as the check, so of two simultaneous callers one goes on.
    initializing_ = true;
  }
  try {
    const ::Android::AndroidJavaClass javaClass(FirebaseRemoteConfigJavaClass);
    wrapper = javaClass.CallStatic<::Android::AndroidJavaObject>("getInstance");
    proxy = std::make_shared<AndroidFirebaseRemoteConfigNativeProxy>(this);
    {
      const std::lock_guard lock(mutex_);
      if (proxy_) proxy_->Detach();
      remoteConfigJava_ = wrapper;
      proxy_ = proxy;
    }
    // The listener goes in before the start, so that the outcome has somewhere to arrive.
    wrapper.Call("setEngineProxyListener", proxy);
    wrapper.Call("initialize", MinimumFetchInterval);
  } catch (const ::Android::AndroidJavaException& error) {
    Log::Error(std::string("Remote config could not be initialized: ") + error.what());
    const std::lock_guard lock(mutex_);
    // Clearing the flag and the wrapper lets a later Initialize try again.
    initializing_ = false;
    remoteConfigJava_.Dispose();
  }
}

void AndroidFirebaseRemoteConfig::Deinitialize() {
  std::shared_ptr<AndroidFirebaseRemoteConfigNativeProxy> proxy;
  {
    const std::lock_guard lock(mutex_);
    isRemoteConfigInitialized_ = false;
    isInitialized_ = false;
    initializing_ = false;
    remoteConfigJava_.Dispose();
    proxy = std::move(proxy_);
  }
  // Outside the lock: a callback in progress may be waiting for it.
  if (proxy) proxy->Detach();
}

void AndroidFirebaseRemoteConfig::FetchRemoteConfig() {
  LogStep("FetchRemoteConfig");
  const auto wrapper = JavaWrapper();
  if (!wrapper) {
    Log::Error("Remote config cannot be fetched before it is initialized.");
    // Reported like any failed fetch, so a caller waiting for an outcome still gets one.
    OnFetchFailed();
    return;
  }
  ::Engine::Milestones::Write(Milestone, "fetch started");
  try {
    wrapper.Call("fetch");
  } catch (const ::Android::AndroidJavaException& error) {
    Log::Error(std::string("Remote config fetch could not be started: ") + error.what());
    OnFetchFailed();
  }
}

void AndroidFirebaseRemoteConfig::OnInitializeSucceeded() {
  {
    const std::lock_guard lock(mutex_);
    initializing_ = false;
    isRemoteConfigInitialized_ = true;
    isInitialized_ = true;
  }
  LogStep("OnFirebaseRemoteConfigInitializedSuccessful");
  // Raised after the lock is released: on the main thread listeners run at once, and one that
  // calls RemoteConfig() takes the same mutex.
  RaiseOnMainThread([this] { initializedSuccessful_(); });
}

void AndroidFirebaseRemoteConfig::RaiseOnMainThread(std::function<void()> raise) {
  ::Engine::MainThreadQueue::Dispatch([alive = std::weak_ptr<bool>(alive_), raise = std::move(raise)] {
    if (alive.lock()) raise();
  });
}

void AndroidFirebaseRemoteConfig::OnFetchSucceeded() {
  LogStep("OnFetchSucceeded");
  LogStep("GetRemoteConfigData");
  const auto wrapper = JavaWrapper();
  // A fetch that ends after Deinitialize has no one to report to.
  if (!wrapper) return;
  // Filled locally, so a read that fails halfway leaves the previous map whole.
  RemoteConfigMap fetched;
  try {
    auto entries = wrapper.Call<::Android::AndroidJavaObject>("getConfigEntries");
    const int size = entries.Call<int>("size");
    for (int i = 0; i < size; ++i) {
      const auto entry = entries.Call<::Android::AndroidJavaObject>("get", i);
      // If a key comes twice, the later value wins.
      fetched.insert_or_assign(entry.Call<std::string>("key"), entry.Call<std::string>("value"));
    }
    entries.Dispose();
  } catch (const ::Android::AndroidJavaException& error) {
    Log::Error(std::string("Remote config entries could not be read: ") + error.what());
    OnFetchFailed();
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    // Stored before the event, so a listener asking RemoteConfig() sees the new map. It is copied
    // because the local one is moved into the event below.
    remoteConfig_ = fetched;
  }
  LogStep("OnFirebaseRemoteConfigFetchedSuccessful");
  ::Engine::Milestones::Write(Milestone, "activated with " + std::to_string(fetched.size()) + " parameters");
  RaiseOnMainThread([this, fetched = std::move(fetched)] { loadingSucceeded_(fetched); });
}

void AndroidFirebaseRemoteConfig::OnFetchFailed() {
  LogStep("OnFetchFailed");
  LogStep("OnFirebaseRemoteConfigFetchFailed");
  ::Engine::Milestones::Write(Milestone, "fetch failed");
  RaiseOnMainThread([this] { loadingFailed_(); });
}

}  // namespace Tamrel::Firebase::Android
