// The device's country as a two-letter code: the Android side's native utility gives the ISO
// country in three letters, and a fixed table of 126 countries turns it into two ("US" for any
// other code). A child of the facade's object.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Component.h"

namespace Vantorq::HyperCasual {

class DeviceRegionMechanism : public ::Engine::Component {
 public:
  static constexpr std::size_t CountryCount = 126;
  using CountryTable = std::array<std::pair<std::string_view, std::string_view>, CountryCount>;

  // Three-letter code to two-letter code, in table order.
  static const CountryTable& Countries();
  // The two-letter code for a three-letter one (any case); "US" when the table lacks it.
  static std::string ToTwoLetterCode(std::string_view threeLetterCode);

  // The device's country; "US" when the Android side cannot tell.
  std::string GetDeviceLocalization() const;
};

}  // namespace Vantorq::HyperCasual
