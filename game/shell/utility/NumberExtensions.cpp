// Number formatting of the game's screens.
#include "game/shell/utility/NumberExtensions.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace {

// Turns numbers into short display text. Integers and floats become a string of digits that
// ShortenDigits cuts into groups of three, while doubles find their group by logarithm. Both ways
// share this table, but doubles take only its first four entries and go on with letter pairs.
constexpr const char* kSuffixes[] = {"K", "M", "B", "T", "Q"};

}  // namespace

double RoundHalfEven(double value) {
  // nearbyint follows the thread's rounding mode, so the mode is set for this one call and then
  // put back for the caller. 2.5 gives 2 and 3.5 gives 4.
  const int previous = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(previous);
  return rounded;
}

std::string FormatTwoDecimals(double value) {
  const double cut = std::round(value * 100.0) / 100.0;  // halves away from zero
  // Negative zero also compares equal to 0.0, so -0.001 gives "0" and not "-0".
  if (cut == 0.0) return "0";
  return fmt::format("{}", cut);
}

std::string IntegerExtensions::ShortenDigits(const std::string& digits) {
  const std::size_t length = digits.size();
  if (length <= 3) return digits;
  // The cap keeps the index inside the suffix table; longer numbers get a longer lead instead.
  // With 19 digits, group is 5 and lead is 4: 1234567890123456789 gives "1234.5Q".
  const std::size_t group = std::min<std::size_t>((length - 1) / 3, 5);  // 1 for 4..6 digits, ..., 5 for 16+
  const std::size_t lead = length - 3 * group;
  return digits.substr(0, lead) + "." + digits[lead] + kSuffixes[group - 1];
}

std::string IntegerExtensions::LargeIntToString(std::int32_t Value) { return ShortenDigits(std::to_string(Value)); }

std::string IntegerExtensions::GetOrdinalSuffix(std::int32_t num) {
  const std::string text = std::to_string(num);
  auto endsWith = [&](const char* tail) { return text.ends_with(tail); };
  const char* suffix = "th";
  // Tested before the single digits, because 112 also ends in "2" and would otherwise get "nd".
  if (endsWith("11") || endsWith("12") || endsWith("13")) {
    suffix = "th";
  } else if (endsWith("1")) {
    suffix = "st";
  } else if (endsWith("2")) {
    suffix = "nd";
  } else if (endsWith("3")) {
    suffix = "rd";
  }
  return text + suffix;
}

std::string FloatExtensions::LargeFloatToString(float Value) {
  const double rounded = RoundHalfEven(static_cast<double>(Value));
  // The rounded value picks the form: 999.5 rounds to 1000, has four digits and gives "1.0K",
  // while 999.4 stays "999.4".
  const std::string digits = fmt::format("{:.0f}", rounded);
  if (digits.size() < 4) return FormatTwoDecimals(static_cast<double>(Value));
  return IntegerExtensions::ShortenDigits(digits);
}

// No positive float is smaller than denorm_min, so only a difference of exactly zero passes.
bool FloatExtensions::EqualTo(float a, float b) { return std::abs(a - b) < std::numeric_limits<float>::denorm_min(); }
bool FloatExtensions::GreaterThan(float a, float b) { return a - b > std::numeric_limits<float>::denorm_min(); }
bool FloatExtensions::LessThan(float a, float b) { return a - b < std::numeric_limits<float>::denorm_min(); }

std::string DoubleExtensions::LargeDoubleToString(double value) {
  // Written as a negation so that NaN, which fails every comparison, also ends here.
  if (!(value >= 1.0)) return "0";
  const int k = static_cast<int>(std::log(value) / std::log(1000.0));
  std::string suffix;
  if (k >= 1 && k <= 4) {
    suffix = kSuffixes[k - 1];
  } else if (k >= 5) {
    // Counts in base 26 from k = 5: 5 gives "aa", 30 gives "az" and 31 gives "ba".
    suffix += static_cast<char>('a' + (k - 5) / 26);
    suffix += static_cast<char>('a' + (k - 5) % 26);
  }
  const double scaled = value / std::pow(1000.0, k);
  // Cutting instead of rounding keeps 999999 at "999.99K"; rounding would show 1000K.
  if (k > 0) return FormatTwoDecimals(std::floor(scaled * 100.0) / 100.0) + suffix;
  return fmt::format("{:.0f}", RoundHalfEven(scaled));
}

// The outer min has the last word: Clamp(5, 10, 3) gives 3. std::clamp is undefined for such
// crossed bounds.
double DoubleExtensions::Clamp(double self, double min, double max) { return std::min(max, std::max(self, min)); }
