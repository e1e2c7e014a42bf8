// The persisted upload queue of impression records: a JSON array under "MP_IMP_LIST" in the
// engine's persistent store, the key deleted while the queue is empty. Stored text that cannot
// be read whole is never thrown away: its readable records stay queued and the rest is kept
// under a key of its own.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorq::HyperCasual {

// One impression: the mediation SDK's key/value map enriched by the tracker.
using ImpressionRecord = nlohmann::ordered_json;

namespace ImpressionQueue {

inline constexpr std::string_view Key = "MP_IMP_LIST";
// Unreadable stored text goes here; when the key is taken, to the first free of "<key>_2",
// "<key>_3", ... so that nothing set aside earlier is overwritten.
inline constexpr std::string_view SetAsideKey = "MP_IMP_LIST_UNREADABLE";

// What stored queue text holds: the records that could be read, oldest first, and what could
// not be read, to be set aside.
struct Reading {
  std::vector<ImpressionRecord> records;
  // The text to keep apart: the whole stored text when it is not JSON or not a list, else a
  // JSON array of the elements that are not records. None when everything was readable.
  std::optional<std::string> unreadable;
  bool notJson = false;
  std::string problem;  // why, for the log; the parser's message when the text is not JSON
};

// Splits stored text. A list cut short or damaged part-way keeps the records before the damage.
Reading Read(std::string_view text);

// The queue stored under Key; empty when the key is missing. Anything unreadable is set aside,
// logged once (text that is not JSON as an engine error) and replaced in Key by the readable
// records, durably, so that the next start finds a clean queue.
std::vector<ImpressionRecord> Load();
// Writes the queue (or deletes the key when it is empty); does not flush the store.
void Store(const std::vector<ImpressionRecord>& queue);
// One record as JSON text; invalid UTF-8 from outside is replaced rather than thrown on.
std::string Serialize(const ImpressionRecord& record);

}  // namespace ImpressionQueue
}  // namespace Vantorq::HyperCasual
