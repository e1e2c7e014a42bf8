// kit_privacy's registrations and their declarations.
#include "kit/privacy/KitPrivacyRegistration.h"

#include <string>

#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/privacy/AdvertisingIdService.h"
#include "kit/privacy/AndroidAdvertisingIdService.h"
#include "kit/privacy/ConsentService.h"
#include "kit/privacy/DataServiceConsentStatusData.h"
#include "kit/privacy/PrefsConsentStatusData.h"

namespace Tamrel {

// Fills the class registry with the privacy module's interfaces, its services and the two consent
// status stores. Each entry pairs a name with the names of its bases, written out by hand, and
// carries the declarations that affect identity and start order. Interfaces are registered ahead
// of the classes that name them, and the advertising identifier block comes before the consent
// block. The status stores come last and are plain classes, not core services.
void RegisterKitPrivacyClasses() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;
  namespace N = ServiceNames;
  const std::string consentContract = "Tamrel.Privacy.IConsentService";
  const std::string advertisingIdContract = "Tamrel.AdvertisingId.IAdvertisingIdService";
  const std::vector<std::string> coreService{std::string(N::ICoreService), std::string(N::ICoreServiceBase)};
  // Appends the names that service classes share. For the consent class the list becomes its
  // contract, ICoreService, ICoreServiceBase and CoreService, in that order.
  const auto implementing = [&coreService](std::initializer_list<std::string> names) {
    std::vector<std::string> all(names);
    all.insert(all.end(), coreService.begin(), coreService.end());
    all.emplace_back(N::CoreService);
    return all;
  };

  // The advertising identifier service first: services without declared order start in
  // registration order, and the consent service reads it when it starts.
  auto advertisingIdInterface = TypeInfo::Of(advertisingIdContract, coreService);
  advertisingIdInterface.declarations.serviceIdentifyingType = ServiceIdentifyingTypeAttribute{};
  ReflectionUtility::RegisterInterface(std::move(advertisingIdInterface));
  auto advertisingIdBase = TypeInfo::Of(std::string(AdvertisingId::AdvertisingIdService::FullName), implementing({advertisingIdContract}));
  // Set before the entry is moved into the registry. The base goes in through Register, without a
  // concrete class as template argument, because it is not meant to be created.
  advertisingIdBase.isAbstract = true;
  ReflectionUtility::Register(std::move(advertisingIdBase));
  // Lists the abstract base as well as the contract, since the bases are given by name and not
  // derived from the C++ class.
  ReflectionUtility::RegisterClass<AdvertisingId::AndroidAdvertisingIdService>(
      TypeInfo::Of(std::string(AdvertisingId::AndroidAdvertisingIdService::FullName),
                   implementing({advertisingIdContract, std::string(AdvertisingId::AdvertisingIdService::FullName)})));

  auto consentInterface = TypeInfo::Of(consentContract, coreService);
  consentInterface.declarations.serviceIdentifyingType = ServiceIdentifyingTypeAttribute{};
  ReflectionUtility::RegisterInterface(std::move(consentInterface));
  auto consent = TypeInfo::Of(std::string(Privacy::ConsentService::FullName), implementing({consentContract}));
  // The advertising identifier service is not in this list; its earlier start rests on being
  // registered above, so keep the two blocks in this order.
  consent.declarations.initializeAfterServices = InitializeAfterServicesAttribute{
      {"Tamrel.Metadata.IApplicationMetadataService", std::string(N::IDataService), std::string(N::ILocalizationService)}};
  ReflectionUtility::RegisterClass<Privacy::ConsentService>(std::move(consent));

  const std::string store(Privacy::IConsentStatusData::FullName);
  ReflectionUtility::RegisterInterface(TypeInfo::Of(store));
  // The stores name only the store interface. The consent configuration picks one by class name,
  // so FullName has to match the configured text.
  ReflectionUtility::RegisterClass<Privacy::PrefsConsentStatusData>(TypeInfo::Of(std::string(Privacy::PrefsConsentStatusData::FullName), {store}));
  ReflectionUtility::RegisterClass<Privacy::DataServiceConsentStatusData>(
      TypeInfo::Of(std::string(Privacy::DataServiceConsentStatusData::FullName), {store}));
}

}  // namespace Tamrel
