// Writing the queue request and reading the queue answer, member by member.
#include "kit/crosspromo/quib/QuibRecords.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace Tamrel::CrossPromo::Quib {

namespace {

using Json = nlohmann::ordered_json;

// An empty string becomes a JSON null, because Json() holds null; the member itself is still
// written.
Json Text(const std::string& value) { return value.empty() ? Json() : Json(value); }

// Merges an absent member and a null one into nullptr, so callers test a single case. The pointer
// leads into object and is valid only while that document lives.
const Json* Member(const Json& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Gives empty text for an absent or null member, but throws for another kind: null reads as "",
// while 5 is refused.
std::string ReadText(const Json& object, std::string_view name) {
  const Json* value = Member(object, name);
  if (!value) return {};
  if (!value->is_string()) throw std::invalid_argument("member \"" + std::string(name) + "\" is not text");
  return value->get<std::string>();
}

// Passes the same reference through, so a check can wrap the value where it is used; what only
// names it in the error text.
const Json& RequireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) throw std::invalid_argument(std::string(what) + " is not an object");
  return value;
}

// The overloads differ in the type of into, which lets ReadElements pick the right member names
// through its Assets parameter.
void ReadAssets(const Json& assets, BannerAssetCollection& into) {
  into.standardBannerUrl = ReadText(assets, "standard");
  into.ipadBannerUrl = ReadText(assets, "ipad");
}
void ReadAssets(const Json& assets, EmbeddedSquareAssetCollection& into) { into.videoUrl = ReadText(assets, "video"); }
void ReadAssets(const Json& assets, InterstitialAssetCollection& into) {
  into.htmlUrl = ReadText(assets, "html");
  into.videoUrl = ReadText(assets, "video");
}
void ReadAssets(const Json& assets, RewardedAssetCollection& into) {
  into.htmlUrl = ReadText(assets, "html");
  into.videoUrl = ReadText(assets, "video");
}

// Keeps the server's order. A missing array yields no elements, but one malformed element throws
// and so discards the whole answer, not just that element.
template <class Assets>
std::vector<QueueResponseElement<Assets>> ReadElements(const Json& units, std::string_view name) {
  std::vector<QueueResponseElement<Assets>> elements;
  const Json* array = Member(units, name);
  if (!array) return elements;
  if (!array->is_array()) throw std::invalid_argument("member \"" + std::string(name) + "\" is not an array");
  for (const auto& item : *array) {
    const Json& element = RequireObject(item, "an element of \"" + std::string(name) + "\"");
    QueueResponseElement<Assets> read;
    read.appId = ReadText(element, "app_id");
    read.appStoreProductPageId = ReadText(element, "app_store_product_page_id");
    read.alternativeClickUrl = ReadText(element, "alternative_click_url");
    read.appName = ReadText(element, "app_name");
    read.clickUrl = ReadText(element, "click_url");
    read.impressionUrl = ReadText(element, "impression_url");
    read.mediaType = ReadText(element, "app_type");
    // Assets may be missing; the element is then kept with empty URLs.
    if (const Json* assets = Member(element, "assets")) ReadAssets(RequireObject(*assets, "\"assets\""), read.assets);
    elements.push_back(std::move(read));
  }
  return elements;
}

}  // namespace

// The ordered JSON type keeps members in the order assigned here. An empty idfa gives "idfa":null,
// and an empty adUnits gives an empty array. Text must be valid UTF-8, since dump() in its default
// mode throws otherwise.
std::string ToJson(const QueuePayload& payload) {
  Json body = Json::object();
  body["idfa"] = Text(payload.idfa);
  body["idfv"] = Text(payload.idfv);
  body["app_id"] = Text(payload.appId);
  body["device_region"] = Text(payload.regionCode);
  body["device_language"] = Text(payload.deviceLanguage);
  body["ad_units"] = payload.adUnits;
  return body.dump();
}

std::optional<QueueResponse> ParseQueueResponse(std::string_view text) {
  // With exceptions switched off, a syntax error comes back as a discarded value, which the next
  // line turns into this function's own exception type.
  const Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) throw std::invalid_argument("the queue response is not JSON");
  // Must precede the object check, which would throw for null instead of reporting "no answer".
  if (parsed.is_null()) return std::nullopt;
  const Json& root = RequireObject(parsed, "the queue response");
  QueueResponse response;
  response.appId = ReadText(root, "app");
  const Json* units = Member(root, "ad_units");
  // Member also returns nullptr for "ad_units": null, so that counts as missing too.
  if (!units) throw std::invalid_argument("the queue response has no \"ad_units\"");
  RequireObject(*units, "\"ad_units\"");
  response.queueAdUnits.banners = ReadElements<BannerAssetCollection>(*units, "banner");
  response.queueAdUnits.interstitials = ReadElements<InterstitialAssetCollection>(*units, "interstitial");
  response.queueAdUnits.rewarded = ReadElements<RewardedAssetCollection>(*units, "rewarded");
  // Embedded squares travel under the name "video", the same one the request uses for them.
  response.queueAdUnits.embeddedSquares = ReadElements<EmbeddedSquareAssetCollection>(*units, "video");
  return response;
}

}  // namespace Tamrel::CrossPromo::Quib
