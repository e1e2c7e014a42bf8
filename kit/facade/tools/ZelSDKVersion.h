// The kit's own version, reported to the crash reporter and to attribution.
#pragma once

#include <string_view>

namespace Vantorq::HyperCasual {

struct ZelSDKVersion {
  static constexpr std::string_view Version = "1.50.2";
};

}  // namespace Vantorq::HyperCasual
