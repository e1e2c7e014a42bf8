// Recorded rows as the /inspect/... answers show them.
#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "RecordingStore.h"

namespace Backend {

// {"id", "received_at", "route", "status", "body" (parsed when it is JSON, else text), and where
// they apply "query", "user_agent", "target_id" and, for impressions, "count": how many recorded
// uploads share this record apart from "request_timestamp" (1 when it is unique)}.
nlohmann::ordered_json RowToJson(Table table, const RecordedRow& row);
nlohmann::ordered_json RowsToJson(Table table, const std::vector<RecordedRow>& rows);

}  // namespace Backend
