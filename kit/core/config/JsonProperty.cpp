// Scalar properties of the configuration tree.
#include "kit/core/config/JsonProperty.h"

namespace Tamrel::Serialization::Json {

// Builds, overwrites and copies scalars, keeping the quoting flag separate from the kind.
JsonProperty::JsonProperty(std::string value, JsonObjectType type)
    : cell_(std::move(value)), type_(type), enquote_(type == JsonObjectType::String) {}

std::shared_ptr<JsonProperty> JsonProperty::Null() { return std::make_shared<JsonProperty>(NullText, JsonObjectType::Null); }

// A change of kind alone, such as the text 5 going from string to number, still returns false.
bool JsonProperty::Assign(const JsonProperty& other) {
  type_ = other.type_;
  enquote_ = other.enquote_;
  return cell_.SetValue(other.Value());
}

std::shared_ptr<JsonProperty> JsonProperty::Clone() const {
  auto copy = std::make_shared<JsonProperty>(Value(), type_);
  // The constructor set this from the kind; an override has to be carried over.
  copy->enquote_ = enquote_;
  return copy;
}

}  // namespace Tamrel::Serialization::Json
