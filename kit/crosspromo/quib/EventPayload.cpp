// Writing the event report body.
#include "kit/crosspromo/quib/EventPayload.h"

#include <nlohmann/json.hpp>

namespace Tamrel::CrossPromo::Quib {
namespace {
using Json = nlohmann::ordered_json;
// Turns an event record into the JSON text to be posted, and an ad unit into the name sent with
// it. Each field passes through one helper, so an empty string still leaves its key in the body.
// Keys come out in the order of assignment, because the ordered JSON type is used.
Json Text(const std::string& value) { return value.empty() ? Json() : Json(value); }
}  // namespace

std::optional<std::string> PlacementName(AdUnit adUnit) {
  switch (adUnit) {
    case AdUnit::EmbeddedSquare: return "default";
    case AdUnit::Banner: return "banner";
    case AdUnit::Interstitial: return "interstitial";
    case AdUnit::Rewarded: return "rewarded";
  }
  // Reached only by a value cast from outside the enumeration, since each case returns.
  return std::nullopt;
}

std::string ToJson(const EventPayload& payload) {
  Json json;
  json["tracking_idfa"] = Text(payload.idfa);
  json["tracking_idfv"] = Text(payload.idfv);
  json["app_id"] = Text(payload.appId);
  json["event_type"] = Text(payload.eventType);
  json["placement_name"] = Text(payload.adUnitType);
  json["promoted_app_name"] = Text(payload.promotedAppName);
  json["promoted_app_id"] = Text(payload.promotedAppId);
  json["promoted_app_type"] = Text(payload.promotedAppType);
  json["url"] = Text(payload.clickTrackingUrl);
  json["asset"] = Text(payload.assetUrl);
  // Text from the server may hold invalid UTF-8; it is replaced rather than refused.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Tamrel::CrossPromo::Quib
