// The remote configuration service that other parts of the kit ask for remote values and
// fetch events.
#pragma once

#include "kit/core/services/CoreService.h"
#include "kit/remoteconfig/IFirebaseRemoteConfig.h"

namespace Tamrel::Firebase {

class IFirebaseRemoteConfigService : public virtual ICoreService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Firebase.IFirebaseRemoteConfigService";

  virtual ::Engine::Event<>& FirebaseRemoteConfigInitializedSuccessful() = 0;
  virtual ::Engine::Event<const RemoteConfigMap&>& RemoteConfigLoadingSucceeded() = 0;
  virtual ::Engine::Event<>& RemoteConfigLoadingFailed() = 0;
  virtual bool IsRemoteConfigInitialized() const = 0;
  virtual bool IsRemoteConfigLoaded() const = 0;
  virtual RemoteConfigMap RemoteConfig() const = 0;
  virtual void FetchRemoteConfig() = 0;
};

}  // namespace Tamrel::Firebase
