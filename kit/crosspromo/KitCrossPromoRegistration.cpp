// kit_crosspromo's registrations and their declarations.
#include "kit/crosspromo/KitCrossPromoRegistration.h"

#include <string>

#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/crosspromo/CrossPromoService.h"
#include "kit/crosspromo/quib/QuibWaterfallSource.h"
#include "kit/crosspromo/targets/CrossPromoTargetsRegistration.h"

namespace Tamrel {

// Describes the cross-promotion service, its waterfall source and the source and target interfaces
// to the class registry, under the full names the classes declare. The service's entry also
// carries what it depends on, and the concrete targets are left to a function of their own.
void RegisterKitCrossPromoClasses() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;
  namespace N = ServiceNames;

  auto service = TypeInfo::Of(std::string(CrossPromo::CrossPromoService::FullName),
                              {std::string(N::ICoreService), std::string(N::ICoreServiceBase)});
  service.declarations.initializeAfterServices = InitializeAfterServicesAttribute{
      {"Tamrel.Privacy.IConsentService", "Tamrel.AdvertisingId.IAdvertisingIdService", "Tamrel.Metadata.IApplicationMetadataService"}};
  service.declarations.requiredServices = RequiredServicesAttribute{{std::string(N::IAssetsService)}};
  // The move hands the description over, so its declarations have to be complete before this line.
  ReflectionUtility::RegisterClass<CrossPromo::CrossPromoService>(std::move(service));

  // Interfaces are registered by description alone, with no class given that could be created for
  // them.
  ReflectionUtility::RegisterInterface(TypeInfo::Of(std::string(CrossPromo::IWaterfallsSource::FullName)));
  ReflectionUtility::RegisterInterface(TypeInfo::Of(std::string(CrossPromo::IClickTarget::FullName)));
  ReflectionUtility::RegisterInterface(TypeInfo::Of(std::string(CrossPromo::IImpressionTarget::FullName)));
  // The interface name in the list is what records this class as an implementation of
  // IWaterfallsSource.
  ReflectionUtility::RegisterClass<CrossPromo::Quib::QuibWaterfallSource>(
      TypeInfo::Of(std::string(CrossPromo::Quib::QuibWaterfallSource::FullName), {std::string(CrossPromo::IWaterfallsSource::FullName)}));
  RegisterCrossPromoTargetClasses();
}

}  // namespace Tamrel
