// JSON records: a plain struct names its members once and is written to / read from a JSON object.
//
//   struct Settings {
//     int level = 1;
//     float volume = 0.5f;
//     std::vector<std::string> names;
//     static constexpr auto JsonFields() {
//       return std::tuple{Engine::JsonField("level", &Settings::level),
//                         Engine::JsonField("volume", &Settings::volume),
//                         Engine::JsonField("names", &Settings::names)};
//     }
//   };
//   std::string text = Engine::JsonUtility::ToJson(settings);       // {"level":1,"volume":0.5,...}
//   Settings back = Engine::JsonUtility::FromJson<Settings>(text);
//
// Members are written in the order they are listed. When reading, a member that is missing, has
// the wrong JSON type or is out of range for its C++ type keeps its current value; unknown
// members are ignored. Text that is not a JSON object throws std::invalid_argument.
// Supported member types: bool, integers, float, double, std::string, enums (as their underlying
// integer), std::vector of a supported type, and nested records. Floats are written in their
// shortest round-trip form (0.1f as 0.1). JsonFields() must be constexpr; names must be unique.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine {

// One member of a record: its JSON name and the pointer to it.
template <class Owner, class T>
struct JsonField {
  using OwnerType = Owner;
  using MemberType = T;
  constexpr JsonField(std::string_view fieldName, T Owner::*fieldMember) : name(fieldName), member(fieldMember) {}
  std::string_view name;
  T Owner::*member;
};

template <class T>
concept JsonRecord = std::is_class_v<T> && requires { T::JsonFields(); };

namespace detail {

template <class T>
inline constexpr bool IsVector = false;
template <class T, class A>
inline constexpr bool IsVector<std::vector<T, A>> = true;

template <class T>
concept JsonCharacter = std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
                        std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

// Integers other than bool and the character types, which would read oddly as numbers.
template <class T>
concept JsonInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !JsonCharacter<T>;

template <class T>
constexpr bool IsJsonMember() {
  if constexpr (IsVector<T>) {
    return IsJsonMember<typename T::value_type>();
  } else {
    return std::is_same_v<T, bool> || JsonInteger<T> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
           std::is_same_v<T, std::string> || std::is_enum_v<T> || JsonRecord<T>;
  }
}

template <class R>
constexpr bool HasUniqueNames() {
  constexpr auto fields = R::JsonFields();
  return std::apply(
      [](const auto&... field) {
        const std::string_view names[] = {field.name...};
        for (std::size_t i = 0; i < sizeof...(field); ++i) {
          if (names[i].empty()) return false;
          for (std::size_t j = i + 1; j < sizeof...(field); ++j) {
            if (names[i] == names[j]) return false;
          }
        }
        return true;
      },
      fields);
}

// Non-template pieces, in JsonRecord.cpp.
nlohmann::ordered_json FloatValue(float value);
std::optional<std::int64_t> ReadSigned(const nlohmann::ordered_json& value);
std::optional<std::uint64_t> ReadUnsigned(const nlohmann::ordered_json& value);
std::optional<float> ReadFloat(const nlohmann::ordered_json& value);
nlohmann::ordered_json ParseObject(std::string_view text);
std::string Dump(const nlohmann::ordered_json& value, bool prettyPrint);

template <class T>
nlohmann::ordered_json Write(const T& value);
template <class T>
bool Read(const nlohmann::ordered_json& json, T& value);

template <JsonRecord R>
void CheckRecord() {
  static_assert(HasUniqueNames<R>(), "JsonFields() names must be non-empty and unique");
  std::apply(
      [](const auto&... field) {
        static_assert((std::is_base_of_v<typename std::remove_cvref_t<decltype(field)>::OwnerType, R> && ...),
                      "a JsonField points into a different class");
        static_assert((IsJsonMember<typename std::remove_cvref_t<decltype(field)>::MemberType>() && ...),
                      "a JsonField has a type that cannot be written as JSON");
      },
      R::JsonFields());
}

template <class T>
nlohmann::ordered_json Write(const T& value) {
  if constexpr (JsonRecord<T>) {
    CheckRecord<T>();
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    std::apply([&](const auto&... field) { ((object[std::string(field.name)] = Write(value.*field.member)), ...); },
               T::JsonFields());
    return object;
  } else if constexpr (IsVector<T>) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& element : value) array.push_back(Write<typename T::value_type>(element));
    return array;
  } else if constexpr (std::is_enum_v<T>) {
    return Write(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_same_v<T, float>) {
    return FloatValue(value);
  } else {
    static_assert(IsJsonMember<T>(), "type cannot be written as JSON");
    return nlohmann::ordered_json(value);
  }
}

// Reads `json` into `value`; false (and `value` untouched) when the JSON does not fit the type.
// A record reads member by member, so it only fails when `json` is not an object.
template <class T>
bool Read(const nlohmann::ordered_json& json, T& value) {
  if constexpr (JsonRecord<T>) {
    CheckRecord<T>();
    if (!json.is_object()) return false;
    std::apply(
        [&](const auto&... field) {
          (
              [&] {
                const auto found = json.find(field.name);
                if (found != json.end()) Read(*found, value.*field.member);
              }(),
              ...);
        },
        T::JsonFields());
    return true;
  } else if constexpr (IsVector<T>) {
    // All or nothing: one bad element keeps the whole vector as it was.
    if (!json.is_array()) return false;
    T elements;
    elements.reserve(json.size());
    for (const auto& item : json) {
      typename T::value_type element{};
      if (!Read(item, element)) return false;
      elements.push_back(std::move(element));
    }
    value = std::move(elements);
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    if (!Read(json, raw)) return false;
    value = static_cast<T>(raw);
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!json.is_boolean()) return false;
    value = json.get<bool>();
    return true;
  } else if constexpr (JsonInteger<T>) {
    if constexpr (std::is_signed_v<T>) {
      const auto read = ReadSigned(json);
      if (!read || !std::in_range<T>(*read)) return false;
      value = static_cast<T>(*read);
    } else {
      const auto read = ReadUnsigned(json);
      if (!read || !std::in_range<T>(*read)) return false;
      value = static_cast<T>(*read);
    }
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    const auto read = ReadFloat(json);
    if (!read) return false;
    value = *read;
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (!json.is_number()) return false;
    value = json.get<double>();
    return true;
  } else {
    static_assert(std::is_same_v<T, std::string>, "type cannot be read from JSON");
    if (!json.is_string()) return false;
    value = json.get<std::string>();
    return true;
  }
}

}  // namespace detail

// The record as a JSON object, for embedding in larger documents.
template <JsonRecord R>
nlohmann::ordered_json ToJsonValue(const R& record) {
  return detail::Write(record);
}

// Reads the members present in `json` into `record`; throws std::invalid_argument when `json`
// is not an object.
template <JsonRecord R>
void FromJsonValue(const nlohmann::ordered_json& json, R& record) {
  if (!detail::Read(json, record)) throw std::invalid_argument("JSON value for a record must be an object");
}

class JsonUtility {
 public:
  template <JsonRecord R>
  static std::string ToJson(const R& record, bool prettyPrint = false) {
    return detail::Dump(ToJsonValue(record), prettyPrint);
  }

  template <JsonRecord R>
  static R FromJson(std::string_view text) {
    R record{};
    FromJsonOverwrite(text, record);
    return record;
  }

  // Only the members present in `text` change. Throws before changing anything when `text` is
  // not a JSON object.
  template <JsonRecord R>
  static void FromJsonOverwrite(std::string_view text, R& record) {
    detail::Read(detail::ParseObject(text), record);
  }

  // String maps as flat JSON objects. The pair-list forms keep the order of the members.
  static std::string ToJson(const std::map<std::string, std::string>& map, bool prettyPrint = false);
  static std::string ToJson(const std::vector<std::pair<std::string, std::string>>& pairs, bool prettyPrint = false);
  // Members whose value is not a string are skipped; throws std::invalid_argument when `text`
  // is not a JSON object.
  static std::map<std::string, std::string> FromJsonStringMap(std::string_view text);
  static std::vector<std::pair<std::string, std::string>> FromJsonStringPairs(std::string_view text);
};

}  // namespace Engine
