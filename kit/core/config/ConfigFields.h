// Field lists of configuration records: each record names its members once (name, member
// pointer, optional default), and the same list reads a record from a configuration tree,
// writes it back, and updates a live record field by field when a patch arrives.
//
//   struct AdsConfigNode : Tamrel::Config::ConfigNode {
//     static constexpr std::string_view TypeName = "Tamrel.Ads.AdsConfigNode";
//     int cooldown = 0;
//     std::vector<std::string> placements;
//     static auto ConfigFields() {
//       return std::tuple{Tamrel::Config::Field("cooldown", &AdsConfigNode::cooldown, 30),
//                         Tamrel::Config::Field("placements", &AdsConfigNode::placements)};
//     }
//   };
//
// Records declared elsewhere get their list from a ConfigRecordTraits specialisation with
// static TypeName and Fields(). Supported members: bool, integers, float, double, std::string,
// enums (as their underlying number), std::vector (a list: may grow), std::array (fixed size),
// std::map from text, and nested records.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kit/core/config/PropertyTree.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Config {

// Turns a record's list of fields into code that fills, patches and writes the record without
// naming its members again. Reading and updating share one path: ApplyRecord looks up each field's
// name in the tree, and Apply picks a branch by the member's type, calling itself for elements and
// ApplyRecord for nested records. The mode passed down that path decides whether lists and maps
// are replaced or merged. WriteMember walks the same types in the other direction and lays values
// out under the keys that reading expects. Unsuitable values are logged and skipped, so one bad
// entry does not stop the rest of the record.
template <class Owner, class T>
struct ConfigField {
  using OwnerType = Owner;
  using MemberType = T;
  std::string_view name;
  T Owner::*member;
  std::optional<T> defaultValue;  // none: the member's own initializer is the default
};

template <class Owner, class T>
ConfigField<Owner, T> Field(std::string_view name, T Owner::*member) {
  return {name, member, std::nullopt};
}
// The default's type is deduced apart from the member's, so a literal such as 30 or "text"
// converts to T here instead of clashing with the type taken from the member pointer.
template <class Owner, class T, class D>
ConfigField<Owner, T> Field(std::string_view name, T Owner::*member, D&& defaultValue) {
  return {name, member, std::optional<T>(T(std::forward<D>(defaultValue)))};
}

// Specialise for records whose class cannot carry ConfigFields() itself.
template <class T>
struct ConfigRecordTraits {};

template <class T>
concept HasOwnConfigFields = requires { T::ConfigFields(); };
template <class T>
concept HasTraitConfigFields = requires { ConfigRecordTraits<T>::Fields(); };
template <class T>
concept ConfigRecord = std::is_class_v<T> && (HasOwnConfigFields<T> || HasTraitConfigFields<T>);

template <ConfigRecord T>
auto FieldsOf() {
  // A record's own list wins when a traits specialisation exists as well.
  if constexpr (HasOwnConfigFields<T>) {
    return T::ConfigFields();
  } else {
    return ConfigRecordTraits<T>::Fields();
  }
}

// The dotted full name used in messages and caches.
template <ConfigRecord T>
std::string TypeNameOf() {
  if constexpr (requires { T::TypeName; }) {
    return std::string(T::TypeName);
  } else {
    return std::string(ConfigRecordTraits<T>::TypeName);
  }
}

namespace detail {

using Serialization::Json::JsonObjectType;
using Serialization::Json::JsonProperty;

inline constexpr std::string_view InstanceTypeKey = "core_InstanceType";
inline constexpr std::string_view InstanceValueKey = "core_InstanceValue";

// Read replaces a list or map with what the tree holds; Update changes just the entries named. A
// map {a, b} given {b, c} becomes {b, c} in Read and {a, b, c} in Update.
enum class Mode { Read, Update };

template <class T>
inline constexpr bool IsVector = false;
template <class T, class A>
inline constexpr bool IsVector<std::vector<T, A>> = true;
template <class T>
inline constexpr bool IsStdArray = false;
template <class T, std::size_t N>
inline constexpr bool IsStdArray<std::array<T, N>> = true;
template <class T>
inline constexpr bool IsStringMap = false;
template <class V, class C, class A>
inline constexpr bool IsStringMap<std::map<std::string, V, C, A>> = true;
// bool is kept out because it is stored as the words true and false, not as a number.
template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// What a tree holds under one key.
struct Source {
  // These pointers borrow from the tree that was searched, so a Source must not outlive it. All
  // three null means the key is absent, which is how callers test for a missing field or the end
  // of a list.
  const JsonProperty* property = nullptr;
  const PropertyTree* tree = nullptr;
  const PropertyTree* container = nullptr;
};

inline Source Lookup(const PropertyTree& tree, std::string_view key) {
  Source source;
  if (const auto* p = tree.Properties().Find(key)) source.property = p->get();
  if (const auto* t = tree.PropertyTrees().Find(key)) source.tree = t->get();
  if (const auto* c = tree.Containers().Find(key)) source.container = c->get();
  return source;
}

// Visits by kind: plain values first, then sub-trees, then lists, so keys of different kinds do
// not come in one common order.
template <class F>
void ForEachMember(const PropertyTree& tree, F&& visit) {
  for (const auto& [key, p] : tree.Properties()) visit(key, Source{p.get(), nullptr, nullptr});
  for (const auto& [key, t] : tree.PropertyTrees()) visit(key, Source{nullptr, t.get(), nullptr});
  for (const auto& [key, c] : tree.Containers()) visit(key, Source{nullptr, nullptr, c.get()});
}

// The whole key must be a decimal number: "2" gives 2, while an empty key, "2x", "-1" or a number
// too large for size_t gives none.
inline std::optional<std::size_t> IndexOf(std::string_view key) {
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
  if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return index;
}

// A polymorphic value ("core_InstanceType" beside "core_InstanceValue") reads as its value.
inline Source Unwrap(const Source& source) {
  if (source.tree != nullptr && source.tree->ContainsPropertyKey(InstanceTypeKey)) {
    const Source inner = Lookup(*source.tree, InstanceValueKey);
    // Without a value entry the tree is returned as it stands and its keys are matched as fields;
    // ApplyRecord therefore leaves the type key out of its unknown-field warning.
    if (inner.property || inner.tree || inner.container) return inner;
  }
  return source;
}

// Names for warnings only. Both are views, and the owner's text is a local of ApplyRecord, so a
// Context must not be kept after Apply returns.
struct Context {
  std::string_view field;
  std::string_view owner;
};

inline void WarnWrongKind(const Context& context) {
  Log::WarningFormat("Value of field `{0}` for object of type <{1}> does not fit the field and was not read", context.field,
                     context.owner);
}

inline bool ParseScalar(const JsonProperty& property, bool& value) {
  std::string text = property.Value();
  // Lowers ASCII letters only, so "True" and "TRUE" are accepted; "1" is not, and leaves the value
  // unchanged.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (text != "true" && text != "false") return false;
  value = text == "true";
  return true;
}
template <class T>
  requires(Integer<T> || std::is_floating_point_v<T>)
bool ParseScalar(const JsonProperty& property, T& value) {
  const std::string& text = property.Value();
  T parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The number must fit T and use up the whole text: "30" fills an int, "30.5" stops at the point
  // and fails, and 300 fails for an 8-bit member. Parsing into a local keeps the old value on
  // failure.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}
inline bool ParseScalar(const JsonProperty& property, std::string& value) {
  value = property.IsNull() ? std::string() : property.Value();
  return true;
}
template <class T>
  requires std::is_enum_v<T>
bool ParseScalar(const JsonProperty& property, T& value) {
  // Enums are read by number, not by enumerator name; any number that fits the underlying type is
  // taken.
  std::underlying_type_t<T> raw{};
  if (!ParseScalar(property, raw)) return false;
  value = static_cast<T>(raw);
  return true;
}

// Declared ahead because Apply and ApplyRecord call each other for nested records.
template <class T>
void Apply(T& target, const Source& given, Mode mode, const Context& context);

template <ConfigRecord T>
void ApplyDefaults(T& record) {
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              using M = typename std::remove_cvref_t<decltype(field)>::MemberType;
              // A declared default overwrites the member's initializer: the cooldown in the
              // example above starts at 0 and becomes 30. A nested record with a default of its
              // own takes it whole, and its inner defaults are not applied.
              if (field.defaultValue) {
                record.*field.member = *field.defaultValue;
              } else if constexpr (ConfigRecord<M>) {
                ApplyDefaults(record.*field.member);
              }
            }(),
            ...);
      },
      FieldsOf<T>());
}

// Elements start from their declared defaults, so an entry that gives only some fields still
// yields a full record.
template <class T>
T NewElement() {
  T element{};
  if constexpr (ConfigRecord<T>) ApplyDefaults(element);
  return element;
}

template <ConfigRecord T>
void ApplyRecord(T& record, const PropertyTree& tree, Mode mode) {
  const std::string owner = TypeNameOf<T>();
  const auto fields = FieldsOf<T>();
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              const Source source = Lookup(tree, field.name);
              // A field missing from the tree is not touched, so it keeps its default when reading
              // and its live value when updating.
              if (source.property || source.tree || source.container) {
                Apply(record.*field.member, source, mode, Context{field.name, owner});
              }
            }(),
            ...);
      },
      fields);
  // Unknown keys are reported for changes only; a full read passes over them silently.
  if (mode != Mode::Update) return;
  ForEachMember(tree, [&](const std::string& key, const Source&) {
    const bool known = std::apply([&](const auto&... field) { return ((field.name == key) || ...); }, fields);
    if (!known && key != InstanceTypeKey) {
      Log::WarningFormat("Could not find field `{0}` for object of type <{1}>", key, owner);
    }
  });
}

template <class T>
void Apply(T& target, const Source& given, Mode mode, const Context& context) {
  const Source source = Unwrap(given);
  constexpr bool sequence = IsVector<T> || IsStdArray<T>;
  // Lists are turned away here for every other member type, so the branches below need not
  // consider them.
  if (source.container != nullptr && !sequence) {
    Log::Warning("Can't parse target sequential object to IList!");
    return;
  }
  if constexpr (ConfigRecord<T>) {
    if (source.tree == nullptr) {
      // An explicit null leaves the nested record as it is without a warning; other kinds of value
      // are reported. Lists, arrays and maps below follow the same rule.
      if (source.property == nullptr || !source.property->IsNull()) WarnWrongKind(context);
      return;
    }
    ApplyRecord(target, *source.tree, mode);
  } else if constexpr (IsVector<T>) {
    using E = typename T::value_type;
    if (source.container == nullptr) {
      if (source.property == nullptr || !source.property->IsNull()) WarnWrongKind(context);
      return;
    }
    if (mode == Mode::Read) {
      T elements;
      for (std::size_t i = 0;; ++i) {
        const Source element = Lookup(*source.container, std::to_string(i));
        // Reading stops at the first missing index: keys "0", "1" and "3" give two elements. An
        // empty list empties the target.
        if (!element.property && !element.tree && !element.container) break;
        elements.push_back(NewElement<E>());
        Apply(elements.back(), element, mode, context);
      }
      target = std::move(elements);
      return;
    }
    // Element by element; a list grows only by appending.
    ForEachMember(*source.container, [&](const std::string& key, const Source& element) {
      const auto index = IndexOf(key);
      // The size is checked afresh for each entry. With two elements, "1" changes the second, "2"
      // appends a third, and "3" is refused unless "2" has been appended before it.
      if (!index || *index > target.size()) {
        WarnWrongKind(context);
        return;
      }
      if (*index == target.size()) {
        target.push_back(NewElement<E>());
        // A new element has nothing to merge with, so it is read rather than updated, and unknown
        // keys inside it go unreported.
        Apply(target.back(), element, Mode::Read, context);
      } else {
        Apply(target[*index], element, mode, context);
      }
    });
  } else if constexpr (IsStdArray<T>) {
    if (source.container == nullptr) {
      if (source.property == nullptr || !source.property->IsNull()) WarnWrongKind(context);
      return;
    }
    // Every index is checked before anything is written, so one bad key leaves the whole array as
    // it was: for three elements, the keys "1" and "3" change nothing.
    bool fits = true;
    ForEachMember(*source.container, [&](const std::string& key, const Source&) {
      const auto index = IndexOf(key);
      if (!index || *index >= target.size()) fits = false;
    });
    if (!fits) {
      Log::Warning("Dynamic expansion of arrays is not supported through reflection. Array will not be updated!");
      return;
    }
    ForEachMember(*source.container, [&](const std::string& key, const Source& element) {
      // IndexOf can be dereferenced unchecked because the first pass accepted every key. Elements
      // without an entry keep their values, in Read mode too.
      Apply(target[*IndexOf(key)], element, mode, context);
    });
  } else if constexpr (IsStringMap<T>) {
    using V = typename T::mapped_type;
    if (source.tree == nullptr) {
      if (source.property == nullptr || !source.property->IsNull()) WarnWrongKind(context);
      return;
    }
    T fresh;
    // Reading collects into a new map that replaces the old one at the end; updating works on the
    // live map, where keys not mentioned stay, so changes cannot remove an entry.
    T& into = mode == Mode::Read ? fresh : target;
    ForEachMember(*source.tree, [&](const std::string& key, const Source& element) {
      auto found = into.find(key);
      if (found == into.end()) {
        found = into.emplace(key, NewElement<V>()).first;
        Apply(found->second, element, Mode::Read, context);
      } else {
        Apply(found->second, element, mode, context);
      }
    });
    if (mode == Mode::Read) target = std::move(fresh);
  } else {
    // Any member type not handled above ends up here and stops the build instead of being skipped
    // at run time.
    static_assert(std::is_same_v<T, bool> || Integer<T> || std::is_floating_point_v<T> || std::is_same_v<T, std::string> ||
                      std::is_enum_v<T>,
                  "a configuration field has a type that cannot be read from the tree");
    if (source.property == nullptr) {
      WarnWrongKind(context);
      return;
    }
    if constexpr (!std::is_same_v<T, std::string>) {
      // Strings are the exception: ParseScalar turns null into an empty string.
      if (source.property->IsNull()) return;  // null keeps the value
    }
    if (!ParseScalar(*source.property, target)) WarnWrongKind(context);
  }
}

// Declared ahead because WriteRecordTree and WriteMember call each other for nested records.
template <class T>
void WriteMember(PropertyTree& parent, std::string key, const T& value);

template <ConfigRecord T>
std::shared_ptr<PropertyTree> WriteRecordTree(const T& record) {
  auto tree = std::make_shared<PropertyTree>();
  std::apply([&](const auto&... field) { (WriteMember(*tree, std::string(field.name), record.*field.member), ...); },
             FieldsOf<T>());
  return tree;
}

template <class T>
void WriteMember(PropertyTree& parent, std::string key, const T& value) {
  if constexpr (ConfigRecord<T>) {
    parent.AddPropertyTree(std::move(key), WriteRecordTree(value));
  } else if constexpr (IsVector<T> || IsStdArray<T>) {
    auto container = std::make_shared<PropertyTree>(true);
    std::size_t index = 0;
    // Elements are keyed "0", "1", "2" and so on without gaps, as the reading loop in Apply needs.
    for (const auto& element : value) WriteMember(*container, std::to_string(index++), element);
    parent.AddContainer(std::move(key), std::move(container));
  } else if constexpr (IsStringMap<T>) {
    auto tree = std::make_shared<PropertyTree>();
    for (const auto& [name, element] : value) WriteMember(*tree, name, element);
    parent.AddPropertyTree(std::move(key), std::move(tree));
  } else if constexpr (std::is_same_v<T, bool>) {
    parent.AddProperty(std::move(key), value ? "true" : "false", JsonObjectType::Boolean);
  } else if constexpr (std::is_enum_v<T>) {
    // Written as the underlying number, which is the form ParseScalar reads back.
    parent.AddProperty(std::move(key), std::to_string(static_cast<std::underlying_type_t<T>>(value)), JsonObjectType::Number);
  } else if constexpr (Integer<T>) {
    parent.AddProperty(std::move(key), std::to_string(value), JsonObjectType::Number);
  } else if constexpr (std::is_floating_point_v<T>) {
    // fmt writes the shortest text that parses back to the same value, with a point whatever the
    // locale.
    parent.AddProperty(std::move(key), fmt::format("{}", value), JsonObjectType::Number);
  } else {
    static_assert(std::is_same_v<T, std::string>, "a configuration field has a type that cannot be written");
    parent.AddProperty(std::move(key), value, JsonObjectType::String);
  }
}

}  // namespace detail

// A record with its declared defaults.
template <ConfigRecord T>
void ApplyDefaults(T& record) {
  detail::ApplyDefaults(record);
}
// Fills the fields present in `tree`; unknown keys are ignored.
template <ConfigRecord T>
void ReadRecord(T& record, const PropertyTree& tree) {
  // Defaults are not set here; for a new record call ApplyDefaults first, as Config::Build does,
  // since calling it afterwards would overwrite what was read.
  detail::ApplyRecord(record, tree, detail::Mode::Read);
}
// Copies a tree of changes into a live record: lists and dictionaries element by element,
// arrays without growing, unknown keys reported.
template <ConfigRecord T>
void UpdateRecord(T& record, const PropertyTree& changes) {
  // Values are changed in place, one field after another, so a rejected field does not undo those
  // already copied.
  detail::ApplyRecord(record, changes, detail::Mode::Update);
}
template <ConfigRecord T>
std::shared_ptr<PropertyTree> WriteRecord(const T& record) {
  // Writes every listed field, including those still at their defaults, into a new tree that
  // shares nothing with the record.
  return detail::WriteRecordTree(record);
}

}  // namespace Tamrel::Config
