// Locale-independent number parsing of the ad mechanisms' parameters.
#include "kit/ads/mechanisms/ParameterParsing.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Vantorq::HyperCasual {
namespace {

constexpr std::string_view FormatError = "Input string was not in a correct format.";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// from_chars takes a leading '-' but not '+'; a sign must be followed by a digit or a point.
std::string_view DropPlus(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

}  // namespace

Parsed<int> ParseInt32(std::string_view text) {
  const std::string_view digits = DropPlus(Trim(text));
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) return {std::string("Value was either too large or too small for an Int32.")};
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return {std::string(FormatError)};
  return {value};
}

Parsed<float> ParseFloat(std::string_view text) {
  const std::string_view number = DropPlus(Trim(text));
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  // from_chars also reads "inf" and "nan"; a refresh period must be a plain number.
  if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    if (error == std::errc::result_out_of_range) return {std::string("Value was either too large or too small for a Single.")};
    return {std::string(FormatError)};
  }
  if (std::fabs(value) > std::numeric_limits<float>::max()) return {std::string("Value was either too large or too small for a Single.")};
  return {static_cast<float>(value)};
}

}  // namespace Vantorq::HyperCasual
