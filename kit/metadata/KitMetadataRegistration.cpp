// kit_metadata's registrations and their declarations.
#include "kit/metadata/KitMetadataRegistration.h"

#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/metadata/ApplicationMetadataService.h"

namespace Tamrel {

// Describes the metadata interface and then the service class that implements it to the class
// registry, by name. Each description is moved into the registry, so its declarations have to be
// set before the register call.
void RegisterKitMetadataClasses() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;
  namespace N = ServiceNames;

  auto contract = TypeInfo::Of(std::string(Metadata::IApplicationMetadataService::FullName),
                               {std::string(N::ICoreService), std::string(N::ICoreServiceBase)});
  contract.declarations.serviceIdentifyingType = ServiceIdentifyingTypeAttribute{};
  ReflectionUtility::RegisterInterface(std::move(contract));

  // The names are written out in full, including the two already given for the interface, so a
  // change to that list has to be repeated here.
  auto service = TypeInfo::Of(std::string(Metadata::ApplicationMetadataService::FullName),
                              {std::string(Metadata::IApplicationMetadataService::FullName), std::string(N::ICoreService),
                               std::string(N::ICoreServiceBase), std::string(N::CoreService)});
  service.declarations.requiredServices = RequiredServicesAttribute{};
  ReflectionUtility::RegisterClass<Metadata::ApplicationMetadataService>(std::move(service));
}

}  // namespace Tamrel
