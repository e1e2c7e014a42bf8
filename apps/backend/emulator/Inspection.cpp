// Rendering recorded rows as JSON.
#include "Inspection.h"

#include "JsonBody.h"

namespace Backend {

// Renders recorded rows as JSON objects, with RowsToJson calling RowToJson for each row. Members
// appear in the order they are assigned here, because ordered_json keeps insertion order.
nlohmann::ordered_json RowToJson(Table table, const RecordedRow& row) {
  nlohmann::ordered_json json;
  json["id"] = row.id;
  json["received_at"] = row.receivedAt;
  json["route"] = row.recording.route;
  json["status"] = row.recording.status;
  auto parsed = ParseJsonBody(row.recording.body);
  // A body that ParseJsonBody refuses, an empty one included, is shown as a string.
  json["body"] = parsed ? std::move(*parsed) : nlohmann::ordered_json(row.recording.body);
  if (row.recording.query) json["query"] = *row.recording.query;
  if (row.recording.userAgent) json["user_agent"] = *row.recording.userAgent;
  if (row.recording.targetId) json["target_id"] = *row.recording.targetId;
  if (table == Table::Impressions) json["count"] = row.count;
  return json;
}

nlohmann::ordered_json RowsToJson(Table table, const std::vector<RecordedRow>& rows) {
  // Starts as an explicit array so that no rows give [] rather than null.
  auto list = nlohmann::ordered_json::array();
  for (const auto& row : rows) list.push_back(RowToJson(table, row));
  return list;
}

}  // namespace Backend
