// Lazy creation of the remote configuration implementation.
#include "kit/remoteconfig/FirebaseRemoteConfigWrapper.h"

#include <memory>
#include <mutex>

#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Firebase {
namespace {

// Keeps one remote configuration object, together with the mutex that guards its creation and
// release. The first request scans the registry under the lock and stores the first object that
// can be built; later requests return it. Callers get a bare reference that the lock no longer
// covers, so none may be in use when Release runs.
struct Instance {
  std::mutex mutex;
  std::unique_ptr<IFirebaseRemoteConfig> object;
};

Instance& TheInstance() {
  static Instance instance;
  return instance;
}

}  // namespace

IFirebaseRemoteConfig& FirebaseRemoteConfigWrapper::FirebaseRemoteConfig() {
  auto& instance = TheInstance();
  const std::lock_guard lock(instance.mutex);
  if (instance.object) return *instance.object;
  for (const auto& type : Utility::ReflectionUtility::GetImplementers(IFirebaseRemoteConfig::FullName)) {
    if (type->isInterface || type->isAbstract || !type->factory) continue;
    // A null result moves the search on to the next implementer.
    if (auto created = Utility::ReflectionUtility::CreateInstanceAs<IFirebaseRemoteConfig>(type->fullName)) {
      instance.object = std::move(created);
      Log::InfoFormat("Created: {0}", type->fullName);
      return *instance.object;
    }
  }
  throw InvalidOperationException("No Firebase Remote Config implementation found.");
}

void FirebaseRemoteConfigWrapper::Release() {
  // Declared outside the block so that Deinitialize and the destructor run after the lock is
  // dropped. A Deinitialize that came back to FirebaseRemoteConfig() would otherwise wait on a
  // mutex its own thread holds.
  std::unique_ptr<IFirebaseRemoteConfig> released;
  {
    auto& instance = TheInstance();
    const std::lock_guard lock(instance.mutex);
    released = std::move(instance.object);
  }
  if (released) released->Deinitialize();
}

}  // namespace Tamrel::Firebase
