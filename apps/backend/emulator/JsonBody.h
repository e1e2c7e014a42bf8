// Reading untrusted request bodies as JSON, and writing text that may not be valid UTF-8.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Backend {

// Bodies nested deeper than this are refused before parsing.
inline constexpr int MaxJsonDepth = 64;

// The parsed body, or nothing when it is not JSON (or too deeply nested, or not UTF-8).
std::optional<nlohmann::ordered_json> ParseJsonBody(std::string_view body);

// Serializes, replacing bytes that are not UTF-8, so that no input can make writing throw.
std::string DumpJson(const nlohmann::ordered_json& value);

// {"error": message}
std::string ErrorJson(const std::string& message);

}  // namespace Backend
