// The attribution SDK's conversion text read into a map of names to values, as the attribution
// provider reads "af_status", "media_source" and "campaign" from it.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Tamrel::Attribution {

// A JSON object: text names to values (text, numbers, flags, null, nested lists and objects),
// in the order the SDK sent them. A member sent as null is kept as null.
using ConversionData = nlohmann::ordered_json;

// Nesting deeper than this is refused, so that hostile text cannot exhaust the stack.
inline constexpr std::size_t MaximumConversionDepth = 32;

// Throws Tamrel::ArgumentException, with a message saying what is wrong, for text that is not
// a JSON object.
ConversionData ParseConversionText(std::string_view text);

}  // namespace Tamrel::Attribution
