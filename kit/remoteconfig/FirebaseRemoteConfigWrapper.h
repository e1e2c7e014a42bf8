// Finds the platform implementation of the remote configuration in the class registry: the
// first registered class implementing IFirebaseRemoteConfig, created once on first use.
#pragma once

#include "kit/remoteconfig/IFirebaseRemoteConfig.h"

namespace Tamrel::Firebase {

class FirebaseRemoteConfigWrapper {
 public:
  // The instance; InvalidOperationException "No Firebase Remote Config implementation found."
  // when the registry has none. Any thread.
  static IFirebaseRemoteConfig& FirebaseRemoteConfig();
  // Deinitializes and forgets the instance, so that the next use creates one anew (a new run).
  static void Release();
};

}  // namespace Tamrel::Firebase
