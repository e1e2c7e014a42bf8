// The meta file's JSON text, read defensively.
#include "kit/assets/AssetMetadata.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace Tamrel::Assets {

// Writes a cache record as a JSON object and reads it back. Reading refuses the whole record on
// malformed text, a wrong type or an unsafe extension, while a missing or null member keeps its
// default. Both directions must use the same three key names.
std::string AssetMetadata::ToJson() const {
  nlohmann::ordered_json json;
  json["fileVersion"] = fileVersion;
  json["mimeType"] = mimeType;
  json["fileExtension"] = fileExtension;
  return json.dump();
}

bool AssetMetadata::IsSafeExtension(std::string_view extension) {
  if (extension.empty()) return true;
  // ".jpeg" passes; "." is too short, and ".tar.gz" fails below at its second dot.
  if (extension.size() < 2 || extension.size() > 9 || extension.front() != '.') return false;
  for (const char c : extension.substr(1)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

std::optional<AssetMetadata> AssetMetadata::FromJson(std::string_view text) {
  // The last argument turns exceptions off, so bad text gives a discarded value, tested next.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  AssetMetadata metadata;
  if (const auto version = json.find("fileVersion"); version != json.end() && !version->is_null()) {
    // Refuses -1, 1.5 and 4294967296. Without the range check the last would be narrowed to
    // version 0.
    if (!version->is_number_unsigned() || version->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      return std::nullopt;
    }
    metadata.fileVersion = version->get<std::uint32_t>();
  }
  for (auto [name, field] : {std::pair{"mimeType", &metadata.mimeType}, std::pair{"fileExtension", &metadata.fileExtension}}) {
    const auto member = json.find(name);
    if (member == json.end() || member->is_null()) continue;
    if (!member->is_string()) return std::nullopt;
    *field = member->get<std::string>();
  }
  if (!IsSafeExtension(metadata.fileExtension)) return std::nullopt;
  return metadata;
}

}  // namespace Tamrel::Assets
