// The table of the kit's modules and their versions, followed by three entries about the app
// (its version, product name and package name); written to the crash reporter at start-up and
// read for the attribution metadata.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vantorq::HyperCasual {

class ZelCoreModules {
 public:
  using Table = std::vector<std::pair<std::string, std::string>>;

  // The kit's modules, in table order; each version reads major.minor.patch.build/beta.
  static const std::vector<std::pair<std::string_view, std::string_view>>& KitModules();
  // The whole table, built once from the kit's modules and the running application.
  static const Table& Modules();
  // The table for the given app facts; Modules() is this for the running application.
  static Table Build(std::string_view bundleVersion, std::string_view productName, std::string_view applicationIdentifier);
};

}  // namespace Vantorq::HyperCasual
