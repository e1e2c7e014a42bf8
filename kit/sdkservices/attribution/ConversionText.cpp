// Reading the conversion text: one JSON object, bounded in depth.
#include "kit/sdkservices/attribution/ConversionText.h"

#include <string>

#include "kit/core/Exceptions.h"

namespace Tamrel::Attribution {

// Turns the conversion text into a JSON object or throws. The parser reports its depth at each
// step; past the limit a flag is set and later values are discarded. The flag is read only after
// parsing, so malformed text is reported as invalid JSON even when it is also too deep.
ConversionData ParseConversionText(std::string_view text) {
  bool tooDeep = false;
  const auto limitDepth = [&tooDeep](int depth, ConversionData::parse_event_t, ConversionData&) {
    // With the limit at 32, depth 32 is kept and depth 33 sets the flag.
    if (static_cast<std::size_t>(depth) > MaximumConversionDepth) tooDeep = true;
    return !tooDeep;
  };
  ConversionData data;
  try {
    data = ConversionData::parse(text.begin(), text.end(), limitDepth);
  } catch (const nlohmann::json::exception& error) {
    throw ArgumentException(std::string("the conversion data is not valid JSON: ") + error.what(), "text");
  }
  // Comes before the object check, because discarding can leave data that is no longer an object
  // and the type message would then mislead.
  if (tooDeep) {
    throw ArgumentException("the conversion data is nested deeper than " + std::to_string(MaximumConversionDepth) + " levels", "text");
  }
  // The text [1] parses but ends here, with a message closing in "not a JSON object but array".
  if (!data.is_object()) {
    throw ArgumentException(std::string("the conversion data is not a JSON object but ") + data.type_name(), "text");
  }
  return data;
}

}  // namespace Tamrel::Attribution
