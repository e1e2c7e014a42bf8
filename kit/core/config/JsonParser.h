// JSON text to configuration tree and back: objects become sub-trees, scalars properties and
// arrays containers. Numbers and booleans keep their kind through JsonObjectType.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "kit/core/config/PropertyTree.h"

namespace Tamrel {

class JsonParser {
 public:
  // Deeper documents are refused, so that hostile input cannot exhaust the stack.
  static constexpr std::size_t MaximumDepth = 256;

  // Unparsable text (or a document that is not an object) yields an empty tree, after an error.
  static std::shared_ptr<PropertyTree> ParseJsonToPropertyTree(std::string_view text);
  // Parses into `target`, replacing members with the same keys; false (after an error, with
  // `target` unchanged) when the text is not a JSON object.
  static bool TryParseJsonIntoPropertyTree(std::string_view text, PropertyTree& target);
  static std::string GetJsonFromPropertyTree(const PropertyTree& tree, bool prettyPrint = false);
};

}  // namespace Tamrel
