// Kind checks of a core patch against the live configuration.
#include "kit/remoteconfig/CorePatchCheck.h"

#include <nlohmann/json.hpp>

namespace Tamrel::Firebase {
namespace {

using Json = nlohmann::ordered_json;
using Serialization::Json::JsonObjectType;

// Compares a patch with the configuration by kind and words the first clash found.
// FindCorePatchProblem parses the text and gives the root object to Check, which descends wherever
// both sides hold settings and passes the first problem straight back up. Values themselves are
// not compared, and neither side is changed.
const char* KindName(JsonObjectType type) {
  switch (type) {
    case JsonObjectType::String: return "a text";
    case JsonObjectType::Number: return "a number";
    case JsonObjectType::Boolean: return "a switch";
    case JsonObjectType::Object: return "settings";
    case JsonObjectType::Array: return "a list";
    case JsonObjectType::Null: return "null";
  }
  return "a value";
}

// None stands for null, objects and arrays. Check deals with those before it asks, so its result
// there is always filled.
std::optional<JsonObjectType> ScalarKind(const Json& value) {
  if (value.is_string()) return JsonObjectType::String;
  if (value.is_number()) return JsonObjectType::Number;
  if (value.is_boolean()) return JsonObjectType::Boolean;
  return std::nullopt;
}

std::optional<std::string> Check(const Json& patch, const PropertyTree& tree, const std::string& path) {
  for (const auto& [key, value] : patch.items()) {
    // Builds the place named in messages: "b" inside "a" becomes "a/b", while a top-level key
    // stands alone.
    const std::string place = path.empty() ? key : path + "/" + key;
    if (value.is_null()) continue;
    const auto* property = tree.Properties().Find(key);
    const auto* subtree = tree.PropertyTrees().Find(key);
    const auto* container = tree.Containers().Find(key);
    // A stored null has no kind to keep, so it accepts a new value of any kind.
    const bool holdsValue = property != nullptr && !(*property)->IsNull();
    if (value.is_object()) {
      if (container != nullptr) return place + " must be a list, not settings";
      if (holdsValue) return place + " must be " + KindName((*property)->ObjectType()) + ", not settings";
      if (subtree != nullptr) {
        if (auto problem = Check(value, **subtree, place)) return problem;
      }
    } else if (value.is_array()) {
      if (subtree != nullptr) return place + " must be settings, not a list";
      if (holdsValue) return place + " must be " + KindName((*property)->ObjectType()) + ", not a list";
    } else {
      const auto kind = ScalarKind(value);
      if (subtree != nullptr) return place + " must be settings, not " + KindName(*kind);
      if (container != nullptr) return place + " must be a list, not " + KindName(*kind);
      // A number over a stored text at "a/b" gives "a/b must be a text, not a number". Whole and
      // fractional numbers count as the same kind.
      if (holdsValue && (*property)->ObjectType() != *kind) {
        return place + " must be " + KindName((*property)->ObjectType()) + ", not " + KindName(*kind);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindCorePatchProblem(std::string_view patchText, const PropertyTree& configuration) {
  // With exceptions turned off, broken text comes back as a discarded value, tested next.
  const Json patch = Json::parse(patchText, nullptr, false);
  if (patch.is_discarded()) return "the patch is not valid JSON";
  if (!patch.is_object()) return "the patch is not a JSON object";
  return Check(patch, configuration, "");
}

}  // namespace Tamrel::Firebase
