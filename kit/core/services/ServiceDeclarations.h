// Declaration records that service interfaces and classes carry in their registration; the
// core reads them to resolve, order and judge services. Type references are full dotted names.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tamrel {

// The interface is type-configured: its class is named in the configuration at TypeKey, else DefaultType.
struct ServiceTypeKeyAttribute {
  std::string TypeKey;
  std::string DefaultType;
};

// A class implementing the interface is known by the interface.
struct ServiceIdentifyingTypeAttribute {};

struct ServiceInitializationConfigurationAttribute {
  bool FailCoreInitializationOnServiceInitializationFail = false;
};

// Services this one needs; each must be present exactly once. Empty when declared without arguments.
struct RequiredServicesAttribute {
  std::vector<std::string> RequiredServicesTypeNames;
};

// Services this one starts after, when they are present.
struct InitializeAfterServicesAttribute {
  std::vector<std::string> ServicesTypeNames;
};

// Older forms of the two above, read only when the newer one is absent.
struct RequiredModulesAttribute {
  std::vector<std::string> RequiredModulesTypeNames;
};
struct InitializeAfterModulesAttribute {
  std::vector<std::string> ModulesTypeNames;
};

// One older full name under which configuration may still name the class.
struct FormerlyKnownAsAttribute {
  std::string PreviousName;
};

// Everything a registration may declare; absent members were not declared.
struct TypeDeclarations {
  std::optional<ServiceTypeKeyAttribute> serviceTypeKey;
  std::optional<ServiceIdentifyingTypeAttribute> serviceIdentifyingType;
  std::optional<ServiceInitializationConfigurationAttribute> serviceInitializationConfiguration;
  std::optional<RequiredServicesAttribute> requiredServices;
  std::optional<InitializeAfterServicesAttribute> initializeAfterServices;
  std::optional<RequiredModulesAttribute> requiredModules;
  std::optional<InitializeAfterModulesAttribute> initializeAfterModules;
  std::vector<FormerlyKnownAsAttribute> formerlyKnownAs;
  bool obsolete = false;
};

}  // namespace Tamrel
