// Threshold walks and invariant number texts of the impression tracker.
#include "kit/ads/RevenueFloors.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace Vantorq::HyperCasual::RevenueFloors {

// Places a revenue total in a list of thresholds, reports the thresholds passed since an earlier
// index, and converts numbers to and from text whatever the locale. Both walks stop at the first
// threshold not reached, so the lists must ascend. With floors {1, 2, 5}, a total of 2 starts at
// index 1, while totals of 0.5 and 1 both start at 0.
int InitialIndex(const std::vector<double>& floors, double total) {
  int index = 0;
  for (std::size_t i = 0; i < floors.size() && total >= floors[i]; ++i) index = static_cast<int>(i);
  return index;
}

std::vector<int> Advance(const std::vector<double>& floors, int index, double total, Pass pass) {
  std::vector<int> passed;
  const auto reached = [&](double threshold) { return pass == Pass::Above ? total > threshold : total >= threshold; };
  // The walk starts just after the index, and a negative index starts it at 0. With floors {1, 2,
  // 5}, index 0 and total 5, AtOrAbove returns {1, 2} but Above returns {1}.
  for (std::size_t i = static_cast<std::size_t>(std::max(index + 1, 0)); i < floors.size() && reached(floors[i]); ++i) {
    passed.push_back(static_cast<int>(i));
  }
  return passed;
}

std::string FormatInvariant(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::optional<double> ParseInvariant(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  // from_chars accepts a leading '-' but not a '+'.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so "1.5x" fails the end check, and
  // "inf" fails the finite check.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string AnalyticsEventName(double threshold) {
  std::string text = FormatInvariant(threshold);
  std::replace(text.begin(), text.end(), '.', '_');
  return "ad_revenue_over_" + text;
}

std::string SocialEventName(double threshold) {
  std::string text = fmt::format("{:.2f}", threshold);  // fmt ignores the process locale here
  std::replace(text.begin(), text.end(), '.', '_');
  return "ad_revenue_" + text + "_usd";
}

bool IsSwitchOn(std::string_view text) {
  static constexpr std::string_view On = "TRUE";
  // Only ASCII letters are folded, and texts of different length are unequal.
  return std::equal(text.begin(), text.end(), On.begin(), On.end(),
                    [](char a, char b) { return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b; });
}

}  // namespace Vantorq::HyperCasual::RevenueFloors
