// Backend::RecordingStore: every request the emulator records, in one SQLite file (WAL) with a
// table per kind, capped in rows (the oldest go first) and kept across restarts. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace Backend {

enum class Table { Impressions, Events, Clicks, Queue };

std::string_view TableName(Table table);
std::optional<Table> ParseTableName(std::string_view name);

struct Recording {
  std::string route;  // the request's path
  int status = 0;     // the status answered
  std::string body;   // as received
  std::optional<std::string> query;
  std::optional<std::string> userAgent;
  std::optional<std::string> targetId;   // click and impression tracking id
  std::optional<std::string> dedupKey;   // impressions: equal for uploads of the same record
};

struct RecordedRow {
  std::int64_t id = 0;
  std::int64_t receivedAt = 0;  // Unix seconds
  Recording recording;
  // Rows in the table that share this row's dedupKey (itself included); 0 without a key.
  std::int64_t count = 0;
};

class RecordingStore {
 public:
  // Opens (creating folders and tables as needed); throws ServerError when it cannot.
  RecordingStore(const std::filesystem::path& file, std::size_t maxRowsPerTable);
  ~RecordingStore();
  RecordingStore(const RecordingStore&) = delete;
  RecordingStore& operator=(const RecordingStore&) = delete;

  // False when the database refused the row (full disk, locked for too long).
  bool Record(Table table, const Recording& recording);
  // Oldest first; `latest` keeps only that many of the newest.
  std::vector<RecordedRow> List(Table table, std::optional<std::size_t> latest = std::nullopt) const;
  void Clear(Table table);

 private:
  class Statement;
  mutable std::mutex mutex_;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_;
  std::size_t maxRows_;
};

}  // namespace Backend
