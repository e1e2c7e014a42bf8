// A scalar of the configuration tree as read from JSON: its text, its JSON kind, and whether it
// is written back in quotes. A JSON null is held as the text "null".
#pragma once

#include <memory>
#include <string>

#include "kit/core/config/SmartProperty.h"

namespace Tamrel::Serialization::Json {

enum class JsonObjectType { String = 0, Object = 1, Number = 2, Boolean = 3, Array = 4, Null = 5 };

class JsonProperty {
 public:
  static constexpr const char* NullText = "null";

  // Strings are enquoted, other kinds are not.
  explicit JsonProperty(std::string value, JsonObjectType type = JsonObjectType::String);
  static std::shared_ptr<JsonProperty> Null();

  const std::string& Value() const { return cell_.Value(); }
  // True when the text changed; no event.
  bool SetValue(std::string value) { return cell_.SetValue(std::move(value)); }
  // Takes text and kind of `other`; true when the text changed. No event.
  bool Assign(const JsonProperty& other);
  // The observable cell behind Value(); its Changed event reports new texts.
  SmartProperty<std::string>& Cell() { return cell_; }

  JsonObjectType ObjectType() const { return type_; }
  void SetObjectType(JsonObjectType type) { type_ = type; }
  bool EnquoteValue() const { return enquote_; }
  void SetEnquoteValue(bool enquote) { enquote_ = enquote; }
  bool IsNull() const { return type_ == JsonObjectType::Null; }

  std::shared_ptr<JsonProperty> Clone() const;

 private:
  SmartProperty<std::string> cell_;
  JsonObjectType type_;
  bool enquote_;
};

}  // namespace Tamrel::Serialization::Json
