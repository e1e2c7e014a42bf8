// JSON form of the consent request and response.
#include "kit/privacy/views/ConsentMessages.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace Tamrel::Privacy::Serialization {
namespace {

using Json = nlohmann::ordered_json;

// The five lowest bits, 1 to 16. Reading rejects a type with a bit outside them, so a new consent
// type needs this mask widened or its entries will be skipped.
constexpr std::uint32_t kKnownTypeBits = 31;

// A member of the wrong kind; `where` is a JSON path.
class BadMember : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An absent text is written as null, so the key is still present in the output.
Json Text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// These keys are the ones ReadConsent looks up, so a rename has to be made in both places.
Json ToJsonValue(const Consent& consent) {
  Json urls = Json::array();
  for (const ConsentUrl& url : consent.ConsentUrls) urls.push_back(Json{{"label", Text(url.Label)}, {"url", url.Url}});
  return Json{{"type", consent.Type},     {"required", consent.Required}, {"prompt", Text(consent.Prompt)},
              {"consentUrls", urls},      {"hidden", consent.Hidden},     {"granted", consent.Granted}};
}

// Starts from an explicit array so that an empty list is written as [] and not as null.
Json ToJsonValue(const std::vector<Consent>& consents) {
  Json array = Json::array();
  for (const Consent& consent : consents) array.push_back(ToJsonValue(consent));
  return array;
}

// Null means the key is missing; a JSON null comes back as a valid pointer, so callers test for
// both. The pointer is good only while the object lives unchanged.
const Json* Member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

void RequireObject(const Json& value, const std::string& where) {
  if (!value.is_object()) throw BadMember(fmt::format("{} is not an object", where));
}

// A missing or null member counts as false, but another kind, such as the number 1, throws and
// makes the whole response unreadable.
bool ReadBool(const Json& object, const char* key, const std::string& where) {
  const Json* value = Member(object, key);
  if (value == nullptr || value->is_null()) return false;
  if (!value->is_boolean()) throw BadMember(fmt::format("{}.{} is not a boolean", where, key));
  return value->get<bool>();
}

// An empty text is kept as an empty string, distinct from the nullopt for a missing or null
// member.
std::optional<std::string> ReadText(const Json& object, const char* key, const std::string& where) {
  const Json* value = Member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) throw BadMember(fmt::format("{}.{} is not a text", where, key));
  return value->get<std::string>();
}

// Passes each element with its path, which ends up in error messages. Root "$" with key "consents"
// gives "$.consents[0]", and a link inside it "$.consents[0].consentUrls[0]". A missing or null
// array counts as empty.
template <class F>
void ForEachElement(const Json& object, const char* key, const std::string& where, F&& read) {
  const Json* value = Member(object, key);
  if (value == nullptr || value->is_null()) return;
  if (!value->is_array()) throw BadMember(fmt::format("{}.{} is not an array", where, key));
  for (std::size_t i = 0; i < value->size(); ++i) read((*value)[i], fmt::format("{}.{}[{}]", where, key, i));
}

// Empty when the entry's type is not a consent type.
std::optional<Consent> ReadConsent(const Json& value, const std::string& where, std::vector<std::string>& skipped) {
  RequireObject(value, where);
  const Json* type = Member(value, "type");
  Consent consent;
  // Without a type the entry keeps 0 and is accepted as one that only carries links.
  if (type != nullptr && !type->is_null()) {
    // A number written with a fraction, such as 8.0, is not an integer here and fails the whole
    // response.
    if (!type->is_number_integer()) throw BadMember(fmt::format("{}.type is not an integer", where));
    const auto number = type->get<std::int64_t>();
    // 31 leaves no bits after masking and passes; 32 leaves 32 and is skipped. An unsigned number
    // too large for int64 turns negative in the conversion and is caught by the first test.
    if (number < 0 || (static_cast<std::uint64_t>(number) & ~std::uint64_t{kKnownTypeBits}) != 0) {
      skipped.push_back(fmt::format("{}.type {} is not a consent type", where, number));
      // Returns before the other members are read, so a wrong kind further on in a skipped entry
      // does not fail the response.
      return std::nullopt;
    }
    consent.Type = static_cast<std::uint32_t>(number);
  }
  consent.Required = ReadBool(value, "required", where);
  consent.Prompt = ReadText(value, "prompt", where);
  ForEachElement(value, "consentUrls", where, [&](const Json& url, const std::string& at) {
    RequireObject(url, at);
    // A missing label stays null, while a missing address becomes an empty string.
    consent.ConsentUrls.push_back({ReadText(url, "label", at), ReadText(url, "url", at).value_or(std::string())});
  });
  consent.Hidden = ReadBool(value, "hidden", where);
  consent.Granted = ReadBool(value, "granted", where);
  return consent;
}

std::vector<Consent> ReadConsents(const Json& root, std::vector<std::string>& skipped) {
  std::vector<Consent> consents;
  ForEachElement(root, "consents", "$", [&](const Json& entry, const std::string& at) {
    if (auto consent = ReadConsent(entry, at, skipped)) consents.push_back(std::move(*consent));
  });
  return consents;
}

// Turns the library's parse exceptions into an error value, so invalid or truncated text does not
// throw out of the parser.
std::variant<Json, ConsentParseError> ParseRoot(std::string_view json) {
  try {
    Json root = Json::parse(json);
    if (!root.is_object()) return ConsentParseError{"the text is not a JSON object"};
    return root;
  } catch (const Json::exception& e) {
    return ConsentParseError{e.what()};
  }
}

}  // namespace

// The ordered JSON type writes the keys in the order listed here.
std::string ToJson(const ConsentRequest& request) {
  const Json root{{"body", Text(request.Body)},
                  {"confirmButtonTitle", Text(request.ConfirmButtonTitle)},
                  {"consents", ToJsonValue(request.Consents)},
                  {"pauseEngine", request.PauseEngine}};
  return root.dump();
}

std::string ToJson(const ConsentResponse& response) { return Json{{"consents", ToJsonValue(response.Consents)}}.dump(); }

ParsedConsentResponse ParseConsentResponse(std::string_view json) {
  ParsedConsentResponse parsed;
  auto root = ParseRoot(json);
  if (auto* error = std::get_if<ConsentParseError>(&root)) {
    parsed.result = std::move(*error);
    return parsed;
  }
  // Only BadMember is caught. The readers check a value's kind before converting it, so the
  // library has no type error to throw here.
  try {
    parsed.result = ConsentResponse{ReadConsents(std::get<Json>(root), parsed.skipped)};
  } catch (const BadMember& e) {
    parsed.result = ConsentParseError{e.what()};
    // Entries skipped before the failure no longer matter, since the whole response is rejected.
    parsed.skipped.clear();
  }
  return parsed;
}

}  // namespace Tamrel::Privacy::Serialization
