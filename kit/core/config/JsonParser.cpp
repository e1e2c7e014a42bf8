// Streams JSON straight into property trees (no intermediate document) and writes trees back.
#include "kit/core/config/JsonParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/core/logger/Log.h"

namespace Tamrel {
namespace {

using Json = nlohmann::ordered_json;
using Serialization::Json::JsonObjectType;
using Serialization::Json::JsonProperty;

// Builds the tree from parser events; a frame per open object or array.
class TreeBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit TreeBuilder(std::shared_ptr<PropertyTree> root) : root_(std::move(root)) {}

  bool null() override { return Scalar(JsonProperty::NullText, JsonObjectType::Null); }
  bool boolean(bool value) override { return Scalar(value ? "true" : "false", JsonObjectType::Boolean); }
  bool number_integer(number_integer_t value) override { return Scalar(std::to_string(value), JsonObjectType::Number); }
  bool number_unsigned(number_unsigned_t value) override { return Scalar(std::to_string(value), JsonObjectType::Number); }
  // Keeps the number as it was written, so 1.10 is stored as "1.10" and not rounded through a
  // double. Integers too large for 64 bits also arrive here.
  bool number_float(number_float_t, const string_t& text) override { return Scalar(text, JsonObjectType::Number); }
  bool string(string_t& value) override { return Scalar(std::move(value), JsonObjectType::String); }
  bool binary(binary_t&) override { return Fail("binary values are not JSON"); }

  bool start_object(std::size_t) override {
    if (frames_.empty()) {
      if (started_) return Fail("more than one document");
      started_ = true;
      // The outermost object fills the root handed to the constructor instead of creating a child,
      // so the caller sees the result through its own pointer.
      frames_.push_back({root_, false, 0, {}});
      return true;
    }
    return Open(false);
  }
  bool key(string_t& name) override {
    frames_.back().key = std::move(name);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override {
    if (frames_.empty()) return Fail("the document is not an object");
    return Open(true);
  }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    return Fail(error.what());
  }

  const std::string& Error() const { return error_; }
  // All three conditions matter: empty input never sets started_, a document cut short leaves
  // frames open, and a failure records an error.
  bool Complete() const { return started_ && frames_.empty() && error_.empty(); }

 private:
  // One open object or array. Arrays name their children from nextIndex, objects from the key last
  // delivered by key().
  struct Frame {
    std::shared_ptr<PropertyTree> tree;
    bool isArray;
    std::size_t nextIndex;
    std::string key;
  };

  // Uses up the name, so it must be called exactly once per value: [7, 8] gives "0" then "1", and
  // an object's pending key is moved out.
  std::string NextName() {
    Frame& frame = frames_.back();
    return frame.isArray ? std::to_string(frame.nextIndex++) : std::move(frame.key);
  }
  bool Scalar(std::string text, JsonObjectType type) {
    if (frames_.empty()) return Fail("the document is not an object");
    std::string name = NextName();
    PropertyTree& tree = *frames_.back().tree;
    tree.RemoveKey(name);  // a repeated key: the last one wins
    tree.AddProperty(std::move(name), std::make_shared<JsonProperty>(std::move(text), type));
    return true;
  }
  bool Open(bool isArray) {
    // The root's frame counts towards the limit. The check comes before NextName so that a refused
    // value changes nothing.
    if (frames_.size() >= JsonParser::MaximumDepth) return Fail("nesting is too deep");
    std::string name = NextName();
    auto child = std::make_shared<PropertyTree>(isArray);
    PropertyTree& tree = *frames_.back().tree;
    tree.RemoveKey(name);
    if (isArray) {
      tree.AddContainer(std::move(name), child);
    } else {
      tree.AddPropertyTree(std::move(name), child);
    }
    // The frame shares the child pointer already given to the parent, so later events fill the
    // attached child. Growing frames_ may move the frames, but `tree` above refers to the
    // pointed-to tree and not to a frame.
    frames_.push_back({std::move(child), isArray, 0, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }
  bool Fail(std::string reason) {
    // The first reason is kept, and returning false makes the parser stop.
    if (error_.empty()) error_ = std::move(reason);
    return false;
  }

  std::shared_ptr<PropertyTree> root_;
  std::vector<Frame> frames_;
  bool started_ = false;
  std::string error_;
};

// Turns stored text back into a typed JSON value. Numbers try the narrowest reading first, and
// each must consume the whole text: "42" is a signed integer, "9223372036854775808" overflows that
// and becomes unsigned, and "1.5" stops at the dot twice before it parses as a double.
Json ScalarToJson(const JsonProperty& property) {
  const std::string& text = property.Value();
  switch (property.ObjectType()) {
    case JsonObjectType::Null:
      return nullptr;
    case JsonObjectType::Boolean:
      if (text == "true") return true;
      if (text == "false") return false;
      break;
    case JsonObjectType::Number: {
      const char* first = text.data();
      const char* last = text.data() + text.size();
      std::int64_t integer = 0;
      if (auto [end, error] = std::from_chars(first, last, integer); error == std::errc() && end == last) return integer;
      std::uint64_t natural = 0;
      if (auto [end, error] = std::from_chars(first, last, natural); error == std::errc() && end == last) return natural;
      double real = 0;
      // from_chars also accepts texts such as "inf" and "nan", which JSON numbers can't express;
      // they fall through and are written as strings.
      if (auto [end, error] = std::from_chars(first, last, real); error == std::errc() && end == last && std::isfinite(real)) {
        return real;
      }
      break;
    }
    default:
      break;
  }
  // Text that does not fit its kind is kept as a string rather than written as broken JSON.
  return text;
}

// Accepts a key only when all of it is an unsigned decimal number: "12" gives 12, while "", "-1"
// and "12a" give none.
std::optional<std::size_t> IndexOf(std::string_view key) {
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
  if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return index;
}

Json TreeToJson(const PropertyTree& tree) {
  if (tree.HasSequentialLayout()) {
    // Elements by their index across the three maps; keys that are no index go last, in order.
    std::vector<std::pair<std::size_t, Json>> elements;
    constexpr std::size_t noIndex = std::numeric_limits<std::size_t>::max();
    for (const auto& [key, property] : tree.Properties()) elements.emplace_back(IndexOf(key).value_or(noIndex), ScalarToJson(*property));
    for (const auto& [key, child] : tree.PropertyTrees()) elements.emplace_back(IndexOf(key).value_or(noIndex), TreeToJson(*child));
    for (const auto& [key, child] : tree.Containers()) elements.emplace_back(IndexOf(key).value_or(noIndex), TreeToJson(*child));
    // Sorting by number puts "2" before "10", which text order would not. Stability keeps the keys
    // without an index in the order they were collected. Gaps close up: elements "0" and "5"
    // become a two-element array.
    std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json array = Json::array();
    for (auto& element : elements) array.push_back(std::move(element.second));
    return array;
  }
  Json object = Json::object();
  // Members come out grouped as properties, then sub-trees, then containers, so the original order
  // across these kinds is not restored.
  for (const auto& [key, property] : tree.Properties()) object[key] = ScalarToJson(*property);
  for (const auto& [key, child] : tree.PropertyTrees()) object[key] = TreeToJson(*child);
  for (const auto& [key, child] : tree.Containers()) object[key] = TreeToJson(*child);
  return object;
}

}  // namespace

// Never returns null: on unreadable text the failure is logged and the tree comes back empty, so
// callers that must tell the two apart need TryParseJsonIntoPropertyTree.
std::shared_ptr<PropertyTree> JsonParser::ParseJsonToPropertyTree(std::string_view text) {
  auto tree = std::make_shared<PropertyTree>();
  TryParseJsonIntoPropertyTree(text, *tree);
  return tree;
}

// Parses into a separate tree first, so a failure leaves `target` untouched. On success each
// top-level key is replaced whole, not merged: {"a":{"y":3}} over {"a":{"x":1},"b":2} leaves "a"
// with only "y" and keeps "b".
bool JsonParser::TryParseJsonIntoPropertyTree(std::string_view text, PropertyTree& target) {
  auto parsed = std::make_shared<PropertyTree>();
  TreeBuilder builder(parsed);
  // The last two flags make text after the document an error and refuse comments. The result needs
  // no check here because Complete() covers every failure.
  Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true, false);
  if (!builder.Complete()) {
    Log::ErrorFormat("Could not parse configuration JSON: {0}",
                     builder.Error().empty() ? std::string("the document is not an object") : builder.Error());
    return false;
  }
  for (const auto& [key, property] : parsed->Properties()) {
    target.RemoveKey(key);
    target.AddProperty(key, property);
  }
  for (const auto& [key, tree] : parsed->PropertyTrees()) {
    target.RemoveKey(key);
    target.AddPropertyTree(key, tree);
  }
  for (const auto& [key, container] : parsed->Containers()) {
    target.RemoveKey(key);
    target.AddContainer(key, container);
  }
  return true;
}

std::string JsonParser::GetJsonFromPropertyTree(const PropertyTree& tree, bool prettyPrint) {
  // An indent of -1 writes everything on one line. Invalid UTF-8 is substituted with the
  // replacement character, where the default handler would throw.
  return TreeToJson(tree).dump(prettyPrint ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Tamrel
