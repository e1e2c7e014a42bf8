// Forwarding the service to the bridge.
#include "kit/remoteconfig/FirebaseRemoteConfigService.h"

#include "kit/remoteconfig/FirebaseRemoteConfigWrapper.h"

namespace Tamrel::Firebase {

// Passes the service's calls through to one shared bridge object, which is asked for anew on each
// call and not kept here. The first call therefore creates the bridge if nothing else has, and
// even the const queries can do so, or throw when the registry holds no implementation. After the
// wrapper's Release, the next call reaches a fresh bridge.
IFirebaseRemoteConfig& FirebaseRemoteConfigService::FirebaseRemoteConfig() { return FirebaseRemoteConfigWrapper::FirebaseRemoteConfig(); }

::Engine::Event<>& FirebaseRemoteConfigService::FirebaseRemoteConfigInitializedSuccessful() {
  return FirebaseRemoteConfig().FirebaseRemoteConfigInitializedSuccessful();
}
::Engine::Event<const RemoteConfigMap&>& FirebaseRemoteConfigService::RemoteConfigLoadingSucceeded() {
  return FirebaseRemoteConfig().RemoteConfigLoadingSucceeded();
}
::Engine::Event<>& FirebaseRemoteConfigService::RemoteConfigLoadingFailed() { return FirebaseRemoteConfig().RemoteConfigLoadingFailed(); }
bool FirebaseRemoteConfigService::IsRemoteConfigInitialized() const { return FirebaseRemoteConfig().IsRemoteConfigInitialized(); }
bool FirebaseRemoteConfigService::IsRemoteConfigLoaded() const { return FirebaseRemoteConfig().IsRemoteConfigLoaded(); }
RemoteConfigMap FirebaseRemoteConfigService::RemoteConfig() const { return FirebaseRemoteConfig().RemoteConfig(); }
void FirebaseRemoteConfigService::FetchRemoteConfig() { FirebaseRemoteConfig().FetchRemoteConfig(); }
void FirebaseRemoteConfigService::InitializeService() { FirebaseRemoteConfig().Initialize(); }
// The wrapper keeps holding the bridge after this. Only Release lets go of it, and Release calls
// Deinitialize on it once more.
void FirebaseRemoteConfigService::DeinitializeService() { FirebaseRemoteConfig().Deinitialize(); }

}  // namespace Tamrel::Firebase
