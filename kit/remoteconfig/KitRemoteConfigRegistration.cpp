// kit_remoteconfig's registrations and their declarations.
#include "kit/remoteconfig/KitRemoteConfigRegistration.h"

#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/remoteconfig/AndroidFirebaseRemoteConfig.h"
#include "kit/remoteconfig/FirebaseRemoteConfigHandler.h"
#include "kit/remoteconfig/FirebaseRemoteConfigService.h"

namespace Tamrel {

// Describes the remote configuration classes to the registry, so that they are found by interface
// name and not by direct reference. The names listed with each class are the link: the wrapper
// searches for IFirebaseRemoteConfig's name, which the Android bridge's entry carries. This has to
// run before the wrapper is first used, or its search ends in an exception.
void RegisterKitRemoteConfigClasses() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;
  namespace N = ServiceNames;
  const std::string contract(Firebase::IFirebaseRemoteConfigService::FullName);

  auto serviceInterface = TypeInfo::Of(contract, {std::string(N::ICoreService), std::string(N::ICoreServiceBase)});
  serviceInterface.declarations.serviceIdentifyingType = ServiceIdentifyingTypeAttribute{};
  // The same flag that RegisterIdentifyingInterface sets in kit_sdkservices: a failure of this
  // service fails the core.
  serviceInterface.declarations.serviceInitializationConfiguration = ServiceInitializationConfigurationAttribute{true};
  ReflectionUtility::RegisterInterface(std::move(serviceInterface));

  auto service = TypeInfo::Of(std::string(Firebase::FirebaseRemoteConfigService::FullName),
                              {contract, std::string(N::ICoreService), std::string(N::ICoreServiceBase), std::string(N::CoreService)});
  // Written as a literal, so renaming the interface elsewhere does not show up here as a compile
  // error.
  service.declarations.requiredServices = RequiredServicesAttribute{{"Tamrel.Firebase.IFirebaseService"}};
  ReflectionUtility::RegisterClass<Firebase::FirebaseRemoteConfigService>(std::move(service));

  ReflectionUtility::RegisterInterface(TypeInfo::Of(std::string(Firebase::IFirebaseRemoteConfig::FullName)));
  // The one implementer of IFirebaseRemoteConfig entered here, and so the one the wrapper creates
  // unless another was registered ahead of it.
  ReflectionUtility::RegisterClass<Firebase::Android::AndroidFirebaseRemoteConfig>(
      TypeInfo::Of(std::string(Firebase::Android::AndroidFirebaseRemoteConfig::FullName), {std::string(Firebase::IFirebaseRemoteConfig::FullName)}));

  ReflectionUtility::RegisterInterface(TypeInfo::Of("Tamrel.Initialization.IRemoteConfigHandler"));
  ReflectionUtility::RegisterClass<Firebase::FirebaseRemoteConfigHandler>(
      TypeInfo::Of(std::string(Firebase::FirebaseRemoteConfigHandler::FullName), {"Tamrel.Initialization.IRemoteConfigHandler"}));
}

}  // namespace Tamrel
