// The kit's registrations and start-up hooks, in the order the kit needs them.
#include "kit/facade/KitStartup.h"

#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/KitCoreRegistration.h"
#include "kit/core/utility/ThreadUtility.h"
#include "kit/metadata/KitMetadataRegistration.h"
#include "kit/metadata/SystemLocaleProvider.h"
#include "kit/privacy/KitPrivacyRegistration.h"
#include "kit/privacy/views/KitPrivacyViewRegistration.h"
#include "kit/remoteconfig/KitRemoteConfigRegistration.h"
#include "kit/sdkservices/KitSdkServicesRegistration.h"

namespace Vantorq::HyperCasual {

void KitStartup::Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The main thread is recorded first: every later hook may hand work to it.
  Tamrel::Utility::ThreadUtility::InstallStartupHook();
  Tamrel::RegisterKitCoreClasses();
  Tamrel::RegisterKitPrivacyClasses();
  Tamrel::RegisterKitPrivacyViewClasses();
  Tamrel::RegisterKitMetadataClasses();
  Tamrel::RegisterKitRemoteConfigClasses();
  Tamrel::RegisterKitSdkServicesClasses();
  Tamrel::Engine::Application::InstallStartupHook();
  Tamrel::Metadata::SystemLocaleProvider::InstallStartupHook();
  Core::InstallStartupHook();
}

void KitStartup::Shutdown() {
  if (Core::IsInitialized()) Core::ShutDown(true);
}

}  // namespace Vantorq::HyperCasual
