// Number parsing of the ad mechanisms' parameters, independent of the process locale: an
// integer or a decimal number with optional surrounding white space and sign, nothing else.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace Vantorq::HyperCasual {

// The parsed value, or the reason it could not be parsed.
template <class T>
struct Parsed {
  std::variant<T, std::string> result;

  bool ok() const { return result.index() == 0; }
  const T& value() const { return std::get<0>(result); }
  const std::string& error() const { return std::get<1>(result); }
};

// A 32-bit signed decimal integer.
Parsed<int> ParseInt32(std::string_view text);
// A finite decimal number ("20", "12.5", "-3", "1e2") that fits a float.
Parsed<float> ParseFloat(std::string_view text);

}  // namespace Vantorq::HyperCasual
