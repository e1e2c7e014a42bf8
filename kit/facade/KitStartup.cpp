// The kit's registrations and start-up hooks, in the order the kit needs them.
#include "kit/facade/KitStartup.h"

#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/KitCoreRegistration.h"
#include "kit/core/utility/ThreadUtility.h"
#include "kit/assets/KitAssetsRegistration.h"
#include "kit/crosspromo/CrossPromoService.h"
#include "kit/crosspromo/KitCrossPromoRegistration.h"
#include "kit/crosspromo/square/EmbeddedSquareAds.h"
#include "kit/metadata/KitMetadataRegistration.h"
#include "kit/metadata/SystemLocaleProvider.h"
#include "kit/privacy/KitPrivacyRegistration.h"
#include "kit/privacy/views/KitPrivacyViewRegistration.h"
#include "kit/remoteconfig/KitRemoteConfigRegistration.h"
#include "kit/sdkservices/KitSdkServicesRegistration.h"

namespace Vantorq::HyperCasual {

namespace {

// The cross-promotion service hands out embedded squares once the core has started it.
void EnableEmbeddedSquares() {
  if (auto* crossPromo = Core::GetService<Tamrel::CrossPromo::CrossPromoService>()) Tamrel::CrossPromo::EnableEmbeddedSquares(*crossPromo);
}

}  // namespace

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
  Tamrel::RegisterKitAssetsClasses();
  Tamrel::RegisterKitCrossPromoClasses();
  Tamrel::Engine::Application::InstallStartupHook();
  Tamrel::Metadata::SystemLocaleProvider::InstallStartupHook();
  Core::InstallStartupHook();
  Core::InitializationSucceeded += ::Engine::Delegate<>(&EnableEmbeddedSquares);
}

void KitStartup::Shutdown() {
  if (Core::IsInitialized()) Core::ShutDown(true);
}

}  // namespace Vantorq::HyperCasual
