// The remote configuration as the platform provides it: initialization, fetching, the fetched
// flat map of texts and the events that report them. Implemented by the platform bridge.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/async/Event.h"
#include "kit/core/services/ReflectionUtility.h"

namespace Tamrel::Firebase {

using RemoteConfigMap = std::map<std::string, std::string>;

// Events may be raised on the platform's own thread (the Java side); handlers that touch
// engine objects hand their work to the main thread.
class IFirebaseRemoteConfig : public virtual Utility::ReflectedObject {
 public:
  static constexpr std::string_view FullName = "Tamrel.Firebase.IFirebaseRemoteConfig";

  virtual ::Engine::Event<>& FirebaseRemoteConfigInitializedSuccessful() = 0;
  virtual ::Engine::Event<const RemoteConfigMap&>& RemoteConfigLoadingSucceeded() = 0;
  virtual ::Engine::Event<>& RemoteConfigLoadingFailed() = 0;
  virtual bool IsRemoteConfigInitialized() const = 0;
  virtual bool IsRemoteConfigLoaded() const = 0;
  virtual bool IsInitialized() const = 0;
  // A copy of the last fetched map.
  virtual RemoteConfigMap RemoteConfig() const = 0;
  virtual void FetchRemoteConfig() = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
};

}  // namespace Tamrel::Firebase
