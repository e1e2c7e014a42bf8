// Member-by-member checks of request bodies.
#include "Validators.h"

#include <array>

#include "JsonBody.h"

namespace Backend {
namespace {

using Json = nlohmann::ordered_json;

// Text accepts "", NonEmptyText does not, and TextOrNull accepts both "" and null.
enum class Kind { Text, NonEmptyText, TextOrNull };

// Returns the error text, or nothing when the member passes. A member has to be present under each
// kind: for TextOrNull an explicit null passes, while leaving the member out is an error.
std::optional<std::string> Check(const Json& body, const char* member, Kind kind) {
  const auto it = body.find(member);
  const std::string name = std::string("\"") + member + "\"";
  if (it == body.end()) return name + " is missing";
  switch (kind) {
    case Kind::TextOrNull:
      if (!it->is_string() && !it->is_null()) return name + " must be text or null";
      break;
    case Kind::Text:
      if (!it->is_string()) return name + " must be text";
      break;
    case Kind::NonEmptyText:
      // The type test must come first, since get_ref throws when the value is not a string.
      if (!it->is_string() || it->get_ref<const std::string&>().empty()) return name + " must be non-empty text";
      break;
  }
  return std::nullopt;
}

struct MemberRule {
  const char* member;
  Kind kind;
};

// Takes rule arrays of any length and stops at the first failure, in the order of the rules rather
// than of the members in the body.
std::optional<std::string> CheckAll(const Json& body, const auto& rules) {
  // Without this test, an array or a number would be reported as lacking its first required
  // member.
  if (!body.is_object()) return std::string("the body must be a JSON object");
  for (const auto& rule : rules) {
    if (auto error = Check(body, rule.member, rule.kind)) return error;
  }
  return std::nullopt;
}

}  // namespace

// An empty "ad_units" array is valid and gives a request without units. Order and duplicates are
// kept as sent.
std::variant<QueueRequest, std::string> ValidateQueuePayload(const Json& body) {
  static constexpr std::array<MemberRule, 5> Rules{{{"idfa", Kind::Text},
                                                    {"idfv", Kind::TextOrNull},
                                                    {"app_id", Kind::NonEmptyText},
                                                    {"device_region", Kind::Text},
                                                    {"device_language", Kind::Text}}};
  if (auto error = CheckAll(body, Rules)) return *error;
  const auto units = body.find("ad_units");
  if (units == body.end()) return std::string("\"ad_units\" is missing");
  if (!units->is_array()) return std::string("\"ad_units\" must be an array of texts");
  // Indexing a const JSON object requires the key to exist. The rules above have already proved
  // that "app_id" is there and is non-empty text.
  QueueRequest request{body["app_id"].get<std::string>(), {}};
  for (const auto& unit : *units) {
    // A non-text element skips the conversion, which would throw, and ends in the same error as an
    // unknown unit name.
    const auto parsed = unit.is_string() ? ParseAdUnit(unit.get<std::string>()) : std::nullopt;
    if (!parsed) return "\"ad_units\" holds " + DumpJson(unit) + ", not one of \"banner\", \"video\", \"interstitial\", \"rewarded\"";
    request.units.push_back(*parsed);
  }
  return request;
}

// The table covers presence and type, and the checks after it cover allowed values. They index the
// body directly, so they must stay behind CheckAll.
std::optional<std::string> ValidateEventPayload(const Json& body) {
  static constexpr std::array<MemberRule, 10> Rules{{{"tracking_idfa", Kind::Text},
                                                     {"tracking_idfv", Kind::TextOrNull},
                                                     {"app_id", Kind::NonEmptyText},
                                                     {"event_type", Kind::Text},
                                                     {"placement_name", Kind::Text},
                                                     {"promoted_app_name", Kind::TextOrNull},
                                                     {"promoted_app_id", Kind::TextOrNull},
                                                     {"promoted_app_type", Kind::TextOrNull},
                                                     {"url", Kind::TextOrNull},
                                                     {"asset", Kind::TextOrNull}}};
  if (auto error = CheckAll(body, Rules)) return error;
  if (body["event_type"] != "display") return std::string("\"event_type\" must be \"display\"");
  const auto& placement = body["placement_name"].get_ref<const std::string&>();
  // This list is not the one for "ad_units": "default" is accepted here and "video" is not.
  if (placement != "default" && placement != "banner" && placement != "interstitial" && placement != "rewarded") {
    return std::string("\"placement_name\" must be one of \"default\", \"banner\", \"interstitial\", \"rewarded\"");
  }
  return std::nullopt;
}

// Members beyond the two required ones are allowed as long as they are flat. Nesting is checked
// first, so a record that has a nested value and also lacks "app_id" is reported for the nested
// value.
std::optional<std::string> ValidateImpressionRecord(const Json& body) {
  if (!body.is_object()) return std::string("the record must be a JSON object");
  for (const auto& [key, value] : body.items()) {
    if (value.is_object() || value.is_array()) return "\"" + key + "\" must be text, a number, a flag or null";
  }
  static constexpr std::array<MemberRule, 2> Rules{{{"app_id", Kind::NonEmptyText}, {"event_timestamp", Kind::NonEmptyText}}};
  return CheckAll(body, Rules);
}

// Two records with the same members in a different order give the same key, as do two that differ
// only in "request_timestamp".
std::string ImpressionKey(const Json& record) {
  // nlohmann::json keeps members sorted, which makes the text canonical.
  nlohmann::json sorted = nlohmann::json::parse(DumpJson(record));
  // Erasing by key does nothing when the member is absent, so records without it need no special
  // case.
  sorted.erase("request_timestamp");
  // The -1 selects compact output without line breaks. The replace handler substitutes invalid
  // UTF-8, where the default one would throw.
  return sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Backend
