// kit_core's registrations and their declarations.
#include "kit/core/services/KitCoreRegistration.h"

#include "kit/core/logger/LoggerConfiguratorService.h"
#include "kit/core/services/BasicServices.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/RemoteConfigHandler.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace Tamrel {

// Fills the class registry with the service contracts, four service classes and the default remote
// hook. Each class gets a type record with its interfaces and declarations, which is then moved
// into the registry together with a factory.
void RegisterKitCoreClasses() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;
  namespace N = ServiceNames;
  RegisterServiceContracts();
  // The registry compares only the names listed here and does not follow an interface to its
  // bases, so both base contracts are spelled out beside the identifying one.
  const auto service = [](std::string_view identifying) {
    return std::vector<std::string>{std::string(identifying), std::string(N::ICoreService), std::string(N::ICoreServiceBase)};
  };

  auto logger = TypeInfo::Of(std::string(FilteredLoggerConfigurator::LoggerConfiguratorService::FullName), service(N::ILoggerConfiguratorService));
  logger.interfaces.emplace_back(N::IAsyncCoreService);
  // An empty attribute differs from an absent one: it declares that nothing is required, and the
  // older modules form is then not consulted.
  logger.declarations.requiredServices = RequiredServicesAttribute{};
  ReflectionUtility::RegisterClass<FilteredLoggerConfigurator::LoggerConfiguratorService>(std::move(logger));

  auto host = TypeInfo::Of(std::string(Engine::ComponentHostService::FullName), service(N::IComponentHostService));
  host.declarations.requiredServices = RequiredServicesAttribute{};
  // This affects order only: the host starts after the logger when one is present, but does not
  // need it.
  host.declarations.initializeAfterServices = InitializeAfterServicesAttribute{{std::string(N::ILoggerConfiguratorService)}};
  // Lets a configuration that still holds the former name resolve to this class.
  host.declarations.formerlyKnownAs.push_back({std::string(Engine::ComponentHostService::FormerName)});
  ReflectionUtility::RegisterClass<Engine::ComponentHostService>(std::move(host));

  auto activity = TypeInfo::Of(std::string(ActivityService::FullName), service(N::IActivityService));
  activity.declarations.requiredServices = RequiredServicesAttribute{};
  activity.declarations.initializeAfterServices = InitializeAfterServicesAttribute{
      {std::string(N::ILoggerConfiguratorService), std::string(N::IStateService), std::string(N::IUIService)}};
  ReflectionUtility::RegisterClass<ActivityService>(std::move(activity));

  auto input = TypeInfo::Of(std::string(Input::InputService::FullName), service(N::IInputService));
  input.declarations.requiredServices = RequiredServicesAttribute{};
  input.declarations.initializeAfterServices = InitializeAfterServicesAttribute{{std::string(N::ILoggerConfiguratorService)}};
  ReflectionUtility::RegisterClass<Input::InputService>(std::move(input));

  // The hook's interface carries no service contract, so a search for core services does not
  // return its implementers.
  ReflectionUtility::RegisterInterface(TypeInfo::Of("Tamrel.Initialization.IRemoteConfigHandler"));
  ReflectionUtility::RegisterClass<Initialization::PluginsRemoteConfigHandler>(
      TypeInfo::Of(std::string(Initialization::PluginsRemoteConfigHandler::FullName), {"Tamrel.Initialization.IRemoteConfigHandler"}));
}

}  // namespace Tamrel
