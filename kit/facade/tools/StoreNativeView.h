// The in-app store page of another platform; on Android there is none, so both calls do nothing.
#pragma once

#include <string>

namespace Vantorq::HyperCasual {

class StoreNativeView {
 public:
  static void ShowAppInStore(const std::string& appId);
  static void ShowAppInStore(const std::string& appId, bool landscape);
};

}  // namespace Vantorq::HyperCasual
