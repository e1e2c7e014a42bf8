// JSON records: number conversions, parsing and writing shared by every record type, and the
// string-map helpers.
#include "engine/json/JsonRecord.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace Engine {
namespace detail {
namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

bool IsWhole(double value) { return std::isfinite(value) && std::trunc(value) == value; }

}  // namespace

nlohmann::ordered_json FloatValue(float value) {
  if (!std::isfinite(value)) return nlohmann::ordered_json(static_cast<double>(value));
  // The shortest text that reads back as this float, held as the double it denotes, so that
  // 0.1f is written as 0.1 rather than as the float's exact binary value.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double shortest = static_cast<double>(value);
  if (written.ec == std::errc{}) std::from_chars(buffer, written.ptr, shortest);
  return nlohmann::ordered_json(shortest);
}

std::optional<std::int64_t> ReadSigned(const nlohmann::ordered_json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (!std::in_range<std::int64_t>(number)) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const auto number = value.get<double>();
    if (!IsWhole(number) || number < -kTwoTo63 || number >= kTwoTo63) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ReadUnsigned(const nlohmann::ordered_json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0) return std::nullopt;
    return static_cast<std::uint64_t>(number);
  }
  if (value.is_number_float()) {
    const auto number = value.get<double>();
    if (!IsWhole(number) || number < 0.0 || number >= kTwoTo64) return std::nullopt;
    return static_cast<std::uint64_t>(number);
  }
  return std::nullopt;
}

std::optional<float> ReadFloat(const nlohmann::ordered_json& value) {
  if (!value.is_number()) return std::nullopt;
  const auto number = value.get<double>();
  if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
    return std::nullopt;
  }
  return static_cast<float>(number);
}

nlohmann::ordered_json ParseObject(std::string_view text) {
  nlohmann::ordered_json parsed;
  try {
    parsed = nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const nlohmann::ordered_json::exception& error) {
    // Syntax errors, and numbers out of the double range (1e999), which the parser reports
    // through an error type of its own.
    throw std::invalid_argument(std::string("JSON text is not valid: ") + error.what());
  }
  if (!parsed.is_object()) {
    throw std::invalid_argument(std::string("JSON text must be an object, not ") + parsed.type_name());
  }
  return parsed;
}

std::string Dump(const nlohmann::ordered_json& value, bool prettyPrint) {
  // Invalid UTF-8 in a string member is written as U+FFFD instead of throwing.
  return value.dump(prettyPrint ? 4 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace detail

namespace {

template <class Pairs>
std::string StringPairsToJson(const Pairs& pairs, bool prettyPrint) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : pairs) object[key] = value;
  return detail::Dump(object, prettyPrint);
}

}  // namespace

std::string JsonUtility::ToJson(const std::map<std::string, std::string>& map, bool prettyPrint) {
  return StringPairsToJson(map, prettyPrint);
}

std::string JsonUtility::ToJson(const std::vector<std::pair<std::string, std::string>>& pairs, bool prettyPrint) {
  return StringPairsToJson(pairs, prettyPrint);
}

std::map<std::string, std::string> JsonUtility::FromJsonStringMap(std::string_view text) {
  std::map<std::string, std::string> map;
  for (auto& [key, value] : FromJsonStringPairs(text)) map.emplace(std::move(key), std::move(value));
  return map;
}

std::vector<std::pair<std::string, std::string>> JsonUtility::FromJsonStringPairs(std::string_view text) {
  const nlohmann::ordered_json object = detail::ParseObject(text);
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(object.size());
  for (const auto& [key, value] : object.items()) {
    if (value.is_string()) pairs.emplace_back(key, value.get<std::string>());
  }
  return pairs;
}

}  // namespace Engine
