// Display content of web-view ads, written with the connector's JSON conventions (empty text as null).
#include "kit/crosspromo/DisplayContent.h"

#include <nlohmann/json.hpp>

namespace Tamrel::CrossPromo {

std::string BuildDisplayContent(const std::string& localContentAssetUrl) {
  nlohmann::ordered_json content = nlohmann::ordered_json::object();
  content["$asset_path_0$"] = localContentAssetUrl.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(localContentAssetUrl);
  return content.dump();
}

}  // namespace Tamrel::CrossPromo
