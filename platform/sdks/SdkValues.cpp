// JSON forms of SDK parameter values.
#include "sdks/SdkValues.h"

#include <cmath>

namespace Engine {

nlohmann::ordered_json ToJson(const SdkValue& value) {
  return std::visit(
      [](const auto& v) -> nlohmann::ordered_json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_floating_point_v<T>) {
          // JSON has no NaN or infinity; such a value is written as null.
          if (!std::isfinite(v)) return nullptr;
          return static_cast<double>(v);
        } else {
          return v;
        }
      },
      value);
}

nlohmann::ordered_json ToJson(const SdkParameters& parameters) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [name, value] : parameters) object[name] = ToJson(value);
  return object;
}

}  // namespace Engine
