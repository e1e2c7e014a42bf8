// Registration of the service contracts and of the table of type-configured interfaces.
#include "kit/core/services/ServiceInterfaces.h"

#include <vector>

namespace Tamrel {

// Holds the table of type-configured interfaces and turns it into registry entries. Each row gives
// an interface name, the configuration path that names its class, the default class, and whether a
// failed start of that service fails the core. RegisterServiceContracts registers the base
// contracts first and then one interface per row, from top to bottom, and the registry keeps that
// order for new names.
const std::vector<TypeConfiguredInterface>& TypeConfiguredInterfaces() {
  // Built on the first call and shared afterwards, so the returned reference stays valid until the
  // program's static objects are destroyed. An empty default type, as in the date-time row, means
  // that only the configuration can name a class.
  static const std::vector<TypeConfiguredInterface> table{
      {ServiceNames::IDataService, "servicesFacade/servicesConfig/dataServiceType", "Tamrel.Data.DataService", true},
      {ServiceNames::IPluginsService, "servicesFacade/servicesConfig/pluginsServiceType",
       "Tamrel.TestPlugins.TestPluginsService", false},
      {ServiceNames::IActivityService, "servicesFacade/servicesConfig/activityModuleType", "Tamrel.ActivityService", true},
      {ServiceNames::IDateTimeProviderService, "servicesFacade/servicesConfig/dateTimeServiceType", "", false},
      // The default store class belongs to a package this program does not have.
      {ServiceNames::IStoreService, "servicesFacade/servicesConfig/storeServiceType", "Tamrel.Store.StoreService", true},
      {ServiceNames::IStateService, "servicesFacade/servicesConfig/stateServiceType", "Tamrel.States.StateService", true},
      {ServiceNames::IUIService, "servicesFacade/servicesConfig/uiModuleType", "Tamrel.UI.UIService", true},
      {ServiceNames::IComponentHostService, "servicesFacade/servicesConfig/componentHostServiceType",
       "Tamrel.Engine.ComponentHostService", true},
      {ServiceNames::ILoggerConfiguratorService, "servicesFacade/servicesConfig/loggerConfiguratorServiceType",
       "Tamrel.FilteredLoggerConfigurator.LoggerConfiguratorService", true},
      {ServiceNames::ILocalizationService, "servicesFacade/servicesConfig/localizationServiceType",
       "Tamrel.Localization.LocalizationService", true},
      {ServiceNames::IInputService, "servicesFacade/servicesConfig/inputServiceType", "Tamrel.Input.InputService", true},
      {ServiceNames::IAudioService, "servicesFacade/servicesConfig/audioServiceType", "Tamrel.Audio.AudioService", true},
      {ServiceNames::IAssetsService, "servicesFacade/servicesConfig/assetsServiceType", "Tamrel.Assets.AssetsService", true},
      {ServiceNames::IAdvertsService, "servicesFacade/servicesConfig/advertsServiceType",
       "Tamrel.Advertisements.AdvertsService", true},
  };
  return table;
}

// Safe to repeat as far as order goes: a name that is already registered is replaced in its old
// place. Other declarations made on such an entry are lost, because the whole record is swapped.
void RegisterServiceContracts() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;
  const std::string base(ServiceNames::ICoreServiceBase);
  const std::string core(ServiceNames::ICoreService);
  ReflectionUtility::RegisterInterface(TypeInfo::Of(base));
  ReflectionUtility::RegisterInterface(TypeInfo::Of(core, {base}));
  // Extends the base contract only, so a class that is asynchronous must list ICoreService
  // separately to be found as one.
  ReflectionUtility::RegisterInterface(
      TypeInfo::Of(std::string(ServiceNames::IAsyncCoreService), {base}));
  for (const auto& row : TypeConfiguredInterfaces()) {
    // Both ancestors are listed because lookups do not walk from core to base.
    auto info = TypeInfo::Of(std::string(row.name), {core, base});
    info.declarations.serviceTypeKey = ServiceTypeKeyAttribute{std::string(row.typeKey), std::string(row.defaultType)};
    // Set for every row, also when the flag is false, so the choice is explicit in each record.
    info.declarations.serviceInitializationConfiguration =
        ServiceInitializationConfigurationAttribute{row.failsCore};
    // RegisterInterface marks the record as abstract, so CreateInstance returns null for an
    // interface name instead of an object.
    ReflectionUtility::RegisterInterface(std::move(info));
  }
}

}  // namespace Tamrel
