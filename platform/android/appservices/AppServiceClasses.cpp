// Registers the locale and remote-configuration classes under their Java names.
#include "android/appservices/AppServiceClasses.h"

#include "android/appservices/JavaLocale.h"
#include "android/appservices/RemoteConfigWrapper.h"

namespace Android {

void RegisterAppServiceClasses(const std::function<void(JavaClassDefinition)>& add) {
  add(JavaLocale::Definition());
  add(RemoteConfigWrapper::Definition());
}

}  // namespace Android
