// The four cross-promotion ad units and their names on the wire.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace Backend {

// Maps the four ad units to lower-case names and back. AdUnitName holds the spellings, and
// ParseAdUnit searches them through AllAdUnits, so a new unit must be added to the switch and to
// the array before it can be parsed.
enum class AdUnit { Banner, Video, Interstitial, Rewarded };

inline constexpr std::array<AdUnit, 4> AllAdUnits{AdUnit::Banner, AdUnit::Video, AdUnit::Interstitial, AdUnit::Rewarded};

constexpr std::string_view AdUnitName(AdUnit unit) {
  switch (unit) {
    case AdUnit::Banner: return "banner";
    case AdUnit::Video: return "video";
    case AdUnit::Interstitial: return "interstitial";
    case AdUnit::Rewarded: return "rewarded";
  }
  return "";
}

constexpr std::optional<AdUnit> ParseAdUnit(std::string_view name) {
  for (const AdUnit unit : AllAdUnits) {
    if (AdUnitName(unit) == name) return unit;
  }
  return std::nullopt;
}

}  // namespace Backend
