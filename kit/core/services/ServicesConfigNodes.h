// Configuration nodes of the core: which classes implement the services, how the core starts,
// the diagnostics switch and the default remote hook's key.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"

namespace Tamrel::Config {

// Nested records sit in a namespace of their own: argument lookup in Tamrel::Config would make
// the field list's ApplyDefaults ambiguous.
namespace Records {
// Holds core settings in plain types whose static ConfigFields() pairs a text key with a pointer
// to member, so generic code can reach the fields without knowing the type. ServicesConfig, a
// record of class names, is nested in ServicesFacadeConfigNode under the key servicesConfig, while
// the ConfigNode types also carry a Key and a DefaultAssetName. Member initialisers supply the
// values that hold until something assigns the fields. A member left out of its ConfigFields()
// tuple cannot be seen by code that works through that tuple.
struct ServicesConfig {
  static constexpr std::string_view TypeName = "Tamrel.Config.ServicesConfig";
  std::string assetsServiceType;
  std::string advertsServiceType;
  std::string audioServiceType;
  std::string dataServiceType;
  std::string localizationServiceType;
  std::string loggerConfiguratorServiceType;
  std::string pluginsServiceType;
  std::string stateServiceType;
  std::string storeServiceType;
  std::string dateTimeServiceType;
  // The return type is deduced, so the body has to stay in the header where callers can see it.
  static auto ConfigFields() {
    using R = ServicesConfig;
    // The keys are plain text that the compiler does not tie to the members: renaming a member
    // leaves its key, and so existing configuration, unchanged.
    return std::tuple{Field("assetsServiceType", &R::assetsServiceType),
                      Field("advertsServiceType", &R::advertsServiceType),
                      Field("audioServiceType", &R::audioServiceType),
                      Field("dataServiceType", &R::dataServiceType),
                      Field("localizationServiceType", &R::localizationServiceType),
                      Field("loggerConfiguratorServiceType", &R::loggerConfiguratorServiceType),
                      Field("pluginsServiceType", &R::pluginsServiceType),
                      Field("stateServiceType", &R::stateServiceType),
                      Field("storeServiceType", &R::storeServiceType),
                      Field("dateTimeServiceType", &R::dateTimeServiceType)};
  }
};
}  // namespace Records
using Records::ServicesConfig;

class ServicesFacadeConfigNode : public ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Config.ServicesFacadeConfigNode";
  static constexpr std::string_view Key = "servicesFacade";
  static constexpr std::string_view DefaultAssetName = "Services Facade Config Node";
  // Equals Key, a slash and the field key of servicesConfig below; a change to either must be
  // repeated here by hand.
  static constexpr std::string_view CoreServicesConfigPath = "servicesFacade/servicesConfig";

  bool initializeCoreAutomatically = true;
  // Held as text, so the compiler does not check that the name matches a class.
  std::string remoteConfigHandlerTypeName = "Tamrel.Initialization.PluginsRemoteConfigHandler";
  bool waitForRemoteConfig = false;
  ServicesConfig servicesConfig;
  std::vector<std::string> ignoredInitializationFailureTypes;

  static auto ConfigFields() {
    using R = ServicesFacadeConfigNode;
    // The entries differ in type (bool, string, nested record, vector), which is why this is a
    // tuple and not an array.
    return std::tuple{Field("initializeCoreAutomatically", &R::initializeCoreAutomatically),
                      Field("remoteConfigHandlerTypeName", &R::remoteConfigHandlerTypeName),
                      Field("waitForRemoteConfig", &R::waitForRemoteConfig),
                      Field("servicesConfig", &R::servicesConfig),
                      Field("ignoredInitializationFailureTypes", &R::ignoredInitializationFailureTypes)};
  }
};

class DiagnosticsConfig : public ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Config.DiagnosticsConfig";
  static constexpr std::string_view Key = "diagnostics";
  static constexpr std::string_view DefaultAssetName = "Diagnostics Config Node";
  bool throwExceptions = true;
  static auto ConfigFields() { return std::tuple{Field("throwExceptions", &DiagnosticsConfig::throwExceptions)}; }
};

}  // namespace Tamrel::Config

namespace Tamrel::Initialization {

// Key here repeats the class name, capital first letter included, unlike the lower-case first
// letters of the two nodes above.
class PluginsRemoteHandlerConfig : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Initialization.PluginsRemoteHandlerConfig";
  static constexpr std::string_view Key = "PluginsRemoteHandlerConfig";
  static constexpr std::string_view DefaultAssetName = "Plugins Remote Handler Config Node";
  std::string coreDiffKey;
  static auto ConfigFields() { return std::tuple{Config::Field("coreDiffKey", &PluginsRemoteHandlerConfig::coreDiffKey)}; }
};

}  // namespace Tamrel::Initialization
