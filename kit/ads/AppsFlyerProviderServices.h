// What the attribution provider needs from the rest of the system, as settings and functions:
// the packaged parameters, the analytics service (each function may be empty: no service), the
// core's start-up state and the module table for the SDK metadata.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {
template <class... Args>
class Event;
}

namespace Vantorq::HyperCasual {

struct AppsFlyerProviderServices {
  // Name to version ("2.0.5.0/beta"), in table order.
  using ModuleTable = std::vector<std::pair<std::string, std::string>>;

  // A packaged (local) parameter by name; empty function or unknown name: "".
  std::function<std::string(std::string_view)> packagedParameter;

  // The analytics service: user properties and its app instance id.
  std::function<void(std::string_view, std::string_view)> setUserProperty;
  std::function<std::string()> appInstanceId;

  // The core framework: whether it has started, and its start event (null: none).
  std::function<bool()> coreInitialized;
  ::Engine::Event<>* coreInitializationSucceeded = nullptr;

  // The SDK metadata: the module table, the modules whose versions are sent, whether the
  // ironSource mediation adapter is built in, and the mediation plug-in's version.
  std::function<ModuleTable()> modules;
  std::string crossPromoDecoratorModule = "CrossPromo Decorator";
  std::string crossPromoConnectorModule = "CrossPromo Server Connector";
  std::string advertisementsModule = "Advertisements";
  bool ironSourceAdapterPresent = false;
  std::string mediationPluginVersion;

  // Real time to wait for conversion data before handling it as a failure.
  double conversionTimeoutSeconds = 10.0;

  // The analytics service and the core's start-up from the kit's core; the packaged parameters,
  // the module table and the mediation facts are left for the caller.
  static AppsFlyerProviderServices FromCore();
};

}  // namespace Vantorq::HyperCasual
