// The persisted upload queue of impression records: a JSON array under "MP_IMP_LIST" in the
// engine's persistent store, the key deleted while the queue is empty.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace Vantorq::HyperCasual {

// One impression: the mediation SDK's key/value map enriched by the tracker.
using ImpressionRecord = nlohmann::ordered_json;

namespace ImpressionQueue {

inline constexpr std::string_view Key = "MP_IMP_LIST";

// The queue stored under Key; empty when the key is missing or holds no list. Text that is not
// JSON is logged as an engine error and discarded; elements that are not objects are dropped.
std::vector<ImpressionRecord> Load();
// Writes the queue (or deletes the key when it is empty); does not flush the store.
void Store(const std::vector<ImpressionRecord>& queue);
// One record as JSON text; invalid UTF-8 from outside is replaced rather than thrown on.
std::string Serialize(const ImpressionRecord& record);

}  // namespace ImpressionQueue
}  // namespace Vantorq::HyperCasual
