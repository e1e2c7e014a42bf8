// Checks a remote core patch before it reaches the configuration: it must be a JSON object
// whose values keep the kind (settings, list, text, number, switch) the configuration holds
// at the same place, so that a bad patch is never stored for later starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/core/config/PropertyTree.h"

namespace Tamrel::Firebase {

// Why the patch cannot be applied over `configuration`, or none when it can. `null` may
// replace anything; places the configuration does not have yet take any kind.
std::optional<std::string> FindCorePatchProblem(std::string_view patchText, const PropertyTree& configuration);

}  // namespace Tamrel::Firebase
