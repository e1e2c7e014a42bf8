// The module list of this build of the kit.
#include "kit/facade/tools/ZelCoreModules.h"

#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"

namespace Vantorq::HyperCasual {

// Lists the kit's modules with their versions, followed by details of the running app. KitModules
// holds the fixed part, Build copies it and appends the app's rows, and Modules keeps one built
// table for the whole process. The order is that of the list below, with the app's rows last. The
// views in this list point to string literals, so they stay valid for the whole run.
const std::vector<std::pair<std::string_view, std::string_view>>& ZelCoreModules::KitModules() {
  // The versions are written by hand and nothing here compares them with the modules themselves,
  // so a version change has to be entered in this list.
  static const std::vector<std::pair<std::string_view, std::string_view>> modules = {
      {"Core", "2.4.1.0/beta"},
      {"Core Services", "2.4.1.0/beta"},
      {"Logging", "2.1.3.0/beta"},
      {"Configuration", "2.2.0.0/beta"},
      {"Remote Patches", "1.6.2.0/beta"},
      {"Threading", "1.3.0.0/beta"},
      {"Text Utilities", "1.2.4.0/beta"},
      {"Fonts", "1.1.0.0/beta"},
      {"Cryptography", "1.0.7.0/beta"},
      {"Files", "1.8.1.0/beta"},
      {"Downloads", "1.8.1.0/beta"},
      {"Component Host", "1.4.0.0/beta"},
      {"Application Metadata", "1.3.2.0/beta"},
      {"System Locale", "1.1.5.0/beta"},
      {"Privacy", "3.0.2.0/beta"},
      {"Privacy Views", "3.0.2.0/beta"},
      {"Advertising Identifier", "1.2.0.0/beta"},
      {"Remote Config", "2.3.0.0/beta"},
      {"Analytics Services", "2.5.1.0/beta"},
      {"Crash Reporting", "2.5.1.0/beta"},
      {"Social Services", "1.9.0.0/beta"},
      {"Attribution", "1.7.3.0/beta"},
      {"Assets", "2.0.5.0/beta"},
      {"Asset Cache", "2.0.5.0/beta"},
      {"Resources Loader", "1.4.2.0/beta"},
      {"CrossPromo", "3.2.0.0/beta"},
      {"CrossPromo Decorator", "3.2.0.0/beta"},
      {"CrossPromo Server Connector", "3.1.4.0/beta"},
      {"CrossPromo Quib", "2.6.0.0/beta"},
      {"CrossPromo Embedded Square", "1.5.1.0/beta"},
      {"Advertisements", "4.1.0.0/beta"},
      {"Impression Tracker", "1.3.0.0/beta"},
      {"Analytics Tracker", "1.6.0.0/beta"},
      {"Mediation Adapter", "4.1.0.0/beta"},
  };
  return modules;
}

// Depends only on its arguments and the fixed list, so it can build a table without a running
// engine.
ZelCoreModules::Table ZelCoreModules::Build(std::string_view bundleVersion, std::string_view productName,
                                            std::string_view applicationIdentifier) {
  Table table;
  for (const auto& [name, version] : KitModules()) table.emplace_back(name, version);
  // These three rows are added even for empty arguments, so the table has 34 + 3 = 37 rows in
  // either case.
  table.emplace_back("Bundle Version", bundleVersion);
  table.emplace_back("Product Name", productName);
  table.emplace_back("Application Identifier", applicationIdentifier);
  return table;
}

// The table is never rebuilt: if the first call comes before the engine runs, the app's values
// stay empty for the rest of the process.
const ZelCoreModules::Table& ZelCoreModules::Modules() {
  // Built on the first call; the app entries are empty when no engine runs then.
  static const Table table = ::Engine::Runtime::TryCurrent()
                                 ? Build(::Engine::Application::version(), ::Engine::Application::productName(),
                                         ::Engine::Application::identifier())
                                 : Build({}, {}, {});
  return table;
}

}  // namespace Vantorq::HyperCasual
