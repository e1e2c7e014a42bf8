// kit_assets' registrations: the assets service under the core's assets contract.
#include "kit/assets/KitAssetsRegistration.h"

#include <string>
#include <vector>

#include "kit/assets/AssetsService.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace Tamrel {

// Builds the type record of the assets service, with its full name, the four type names listed
// beside it and its start order, and hands it to the reflection registry; the record must be
// complete before the last statement, which moves it away.
void RegisterKitAssetsClasses() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;
  namespace N = ServiceNames;
  auto service = TypeInfo::Of(std::string(Assets::AssetsService::FullName),
                              {std::string(N::IAssetsService), std::string(N::ICoreService), std::string(N::ICoreServiceBase),
                               std::string(N::CoreService)});
  // The component host service is declared as one to initialise before this one.
  service.declarations.initializeAfterServices = InitializeAfterServicesAttribute{{std::string(N::IComponentHostService)}};
  ReflectionUtility::RegisterClass<Assets::AssetsService>(std::move(service));
}

}  // namespace Tamrel
