// "com.tamrel.firebase.remoteconfig.FirebaseRemoteConfigWrapper": the Java side of remote
// configuration. It fetches the app's flat parameter map over HTTP, honours the minimum fetch
// interval, keeps the last good map in the persistent data folder and reports to its
// "com.tamrel.firebase.remoteconfig.engineproxy.EngineProxyListener" on the Java-side thread.
//
//   Android::RemoteConfigWrapper::Configure({.url = base + "/remote-config/" + appId});
//   AndroidJavaClass wrapperClass(Android::RemoteConfigWrapper::ClassName);
//   auto wrapper = wrapperClass.CallStatic<AndroidJavaObject>("getInstance");
//   wrapper.Call("setEngineProxyListener", listenerProxy);
//   wrapper.Call("initialize", std::int64_t{3600});   // -> InitializeSucceeded()
//   wrapper.Call("fetch");                            // -> FetchSucceeded() or FetchFailed()
//   auto entries = wrapper.Call<AndroidJavaObject>("getConfigEntries");  // size(), get(i)
//
// Elements of the entry list carry `key` and `value`; the bridge reads object fields as calls
// without arguments of the same names.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "android/JavaRuntime.h"

namespace Engine::Net {
class HttpClient;
}

namespace Android {

class RemoteConfigWrapper final : public JavaObject {
 public:
  static constexpr const char* ClassName = "com.tamrel.firebase.remoteconfig.FirebaseRemoteConfigWrapper";
  static constexpr const char* ListenerInterface = "com.tamrel.firebase.remoteconfig.engineproxy.EngineProxyListener";

  // What the app hands the Java side before initialize(): where the parameter map is fetched
  // (GET, answered by a flat JSON object of texts) and how long a fetch may go without data
  // before it fails. An empty URL makes every fetch that needs the network fail.
  struct Settings {
    std::string url;
    std::chrono::milliseconds timeout{10000};
  };
  // Process-wide, as the Java side's own settings are; read by initialize(). Any thread.
  static void Configure(Settings settings);
  static Settings CurrentSettings();

  // The class with its static getInstance(): the living instance, or a new one once every
  // holder has released the previous.
  static JavaClassDefinition Definition();

  RemoteConfigWrapper();
  ~RemoteConfigWrapper() override;

 private:
  struct State;
  void Initialize(std::int64_t minimumFetchIntervalSeconds);
  void Fetch();

  std::shared_ptr<State> state_;
  // Destroyed first: cancels a running fetch and joins its worker before the state may go.
  std::unique_ptr<Engine::Net::HttpClient> client_;
};

}  // namespace Android
