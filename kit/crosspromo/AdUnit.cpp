// Names of the ad units.
#include "kit/crosspromo/AdUnit.h"

namespace Tamrel::CrossPromo {

// Turns ad unit values into names, falling back to the number for a value cast in from outside the
// enumeration, such as "7".
std::string ToString(AdUnit adUnit) {
  switch (adUnit) {
    case AdUnit::EmbeddedSquare: return "EmbeddedSquare";
    case AdUnit::Banner: return "Banner";
    case AdUnit::Interstitial: return "Interstitial";
    case AdUnit::Rewarded: return "Rewarded";
  }
  return std::to_string(static_cast<std::int32_t>(adUnit));
}

bool IsDefined(AdUnit adUnit) {
  const auto value = static_cast<std::int32_t>(adUnit);
  // Relies on the members being numbered 0 to 3 without gaps.
  return value >= 0 && value <= 3;
}

}  // namespace Tamrel::CrossPromo
