// The display content handed to a web-view ad: a JSON object whose one member "$asset_path_0$"
// holds the local path of the creative.
#pragma once

#include <string>

namespace Tamrel::CrossPromo {

std::string BuildDisplayContent(const std::string& localContentAssetUrl);

}  // namespace Tamrel::CrossPromo
