// The core service over the remote configuration bridge: every property, event and fetch is
// the bridge's (FirebaseRemoteConfigWrapper), and starting or stopping the service starts or
// stops the bridge.
#pragma once

#include <string>

#include "kit/remoteconfig/IFirebaseRemoteConfigService.h"

namespace Tamrel::Firebase {

class FirebaseRemoteConfigService final : public CoreService, public virtual IFirebaseRemoteConfigService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Firebase.FirebaseRemoteConfigService";
  std::string FullTypeName() const override { return std::string(FullName); }

  // The bridge, obtained on first use of the class.
  static IFirebaseRemoteConfig& FirebaseRemoteConfig();

  ::Engine::Event<>& FirebaseRemoteConfigInitializedSuccessful() override;
  ::Engine::Event<const RemoteConfigMap&>& RemoteConfigLoadingSucceeded() override;
  ::Engine::Event<>& RemoteConfigLoadingFailed() override;
  bool IsRemoteConfigInitialized() const override;
  bool IsRemoteConfigLoaded() const override;
  RemoteConfigMap RemoteConfig() const override;
  void FetchRemoteConfig() override;

 protected:
  void InitializeService() override;
  void DeinitializeService() override;
};

}  // namespace Tamrel::Firebase
