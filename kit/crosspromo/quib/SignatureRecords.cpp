// Signature records to and from JSON.
#include "kit/crosspromo/quib/SignatureRecords.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace Tamrel::CrossPromo::Quib {
namespace {

using Json = nlohmann::ordered_json;

// The result tells only whether the member has an acceptable kind. An absent or null member is
// acceptable and leaves into at its default.
bool ReadText(const Json& json, const char* name, std::string& into) {
  const auto member = json.find(name);
  if (member == json.end() || member->is_null()) return true;
  if (!member->is_string()) return false;
  into = member->get<std::string>();
  return true;
}

// Reads an integer only if it fits T, never truncating. For the 16-bit campaign id 65535 is
// accepted, while 65536 and -1 are refused.
template <class T>
bool ReadNumber(const Json& json, const char* name, T& into) {
  const auto member = json.find(name);
  if (member == json.end() || member->is_null()) return true;
  // Refuses fractions and also 1.0, which the parser stores as floating point.
  if (!member->is_number_integer()) return false;
  // The parser stores non-negative integers as unsigned and negative ones as signed. Reading the
  // unsigned form first keeps values above the int64 range from wrapping before the check.
  if (member->is_number_unsigned()) {
    const auto value = member->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
    into = static_cast<T>(value);
    return true;
  }
  const auto value = member->get<std::int64_t>();
  if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return false;
  // The value > 0 test protects negatives: -5 cast to uint64 would be huge and look out of range,
  // although it is a legal timestamp.
  if (value > 0 && static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
  into = static_cast<T>(value);
  return true;
}

}  // namespace

std::string ToJson(const SignRequest& request) {
  Json json;
  json["promoted_app_id"] = request.promotedAppId;
  json["source_app_id"] = request.promotingAppId;
  json["ad_unit"] = request.adUnit;
  json["api_version"] = request.apiVersion;
  json["fidelity_type"] = request.fidelityType;
  // Writes compact JSON; invalid UTF-8 is replaced with U+FFFD instead of making dump() throw.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Uses the member names ParseSignResponse reads, so a written record can be read back.
std::string ToJson(const SignResponse& response) {
  Json json;
  json["promoted_app"] = response.promotedAppId;
  json["source_app"] = response.promotingAppId;
  json["nonce"] = response.nonce;
  json["signature"] = response.signature;
  json["campaign_id"] = response.campaignId;
  json["timestamp"] = response.timestamp;
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reports each failure as an empty optional, unlike ParseQueueResponse, which throws. An empty
// object is accepted and gives a record of defaults.
std::optional<SignResponse> ParseSignResponse(std::string_view text) {
  const auto json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  SignResponse response;
  // The chain stops at the first unacceptable member; the partly filled record is then dropped.
  const bool ok = ReadText(json, "promoted_app", response.promotedAppId) && ReadText(json, "source_app", response.promotingAppId) &&
                  ReadText(json, "nonce", response.nonce) && ReadText(json, "signature", response.signature) &&
                  ReadNumber(json, "campaign_id", response.campaignId) && ReadNumber(json, "timestamp", response.timestamp);
  if (!ok) return std::nullopt;
  return response;
}

}  // namespace Tamrel::CrossPromo::Quib
