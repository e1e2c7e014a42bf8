// Revenue thresholds: the floor lists of the impression tracker, how an index walks them and the
// event names built from a threshold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorq::HyperCasual::RevenueFloors {

// How a threshold counts as passed: when the total exceeds it, or as soon as it reaches it.
enum class Pass { Above, AtOrAbove };

// The index of the last threshold reached walking up from 0 while `total` >= threshold (0 when
// even the first is above the total).
int InitialIndex(const std::vector<double>& floors, double total);

// The thresholds passed after `index`, in order; each returned index is the new current one.
std::vector<int> Advance(const std::vector<double>& floors, int index, double total, Pass pass);

// Shortest round-trip decimal with "." whatever the process locale (0.1 gives "0.1", 1 gives "1").
std::string FormatInvariant(double value);
// Any plain decimal or exponent form, surrounding spaces and a leading '+' allowed; nothing for
// empty, partial, or non-finite text.
std::optional<double> ParseInvariant(std::string_view text);

// "ad_revenue_over_0_1" for 0.1.
std::string AnalyticsEventName(double threshold);
// "ad_revenue_1_50_usd" for 1.5.
std::string SocialEventName(double threshold);

// True when `text` upper-cased is "TRUE".
bool IsSwitchOn(std::string_view text);

}  // namespace Vantorq::HyperCasual::RevenueFloors
