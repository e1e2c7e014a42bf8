// Values that the game and the kit hand to outside SDKs as event parameters, and their JSON
// form in the stand-ins' call log.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine {

// Absent (null), text, 32-bit or 64-bit integer, 32-bit or 64-bit float, flag.
using SdkValue = std::variant<std::monostate, std::string, std::int32_t, std::int64_t, float, double, bool>;
// Named values in the order given.
using SdkParameters = std::vector<std::pair<std::string, SdkValue>>;

nlohmann::ordered_json ToJson(const SdkValue& value);
// {"name": value, ...}; a later entry of the same name replaces the earlier value.
nlohmann::ordered_json ToJson(const SdkParameters& parameters);

}  // namespace Engine
