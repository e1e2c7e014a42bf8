// The answer of POST /api/queue: the promoted apps of each requested ad unit, with tracking and
// creative URLs built on the base URL the request arrived on.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "AdUnit.h"
#include "Catalog.h"

namespace Backend {

// {"app": appId, "ad_units": {unit: [element...]}} with only the requested units; the requesting
// app is never promoted to itself.
nlohmann::ordered_json BuildQueueAnswer(const Catalog& catalog, const std::string& appId,
                                        const std::vector<AdUnit>& units, const std::string& baseUrl);

}  // namespace Backend
