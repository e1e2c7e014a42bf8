// The SQLite recording of requests. Table names come from a fixed list; every value from a
// request is bound to a prepared statement.
#include "RecordingStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>

#include "ServerError.h"

namespace Backend {

namespace {

// Keeps request recordings in SQLite, one table per kind, and reads them back. A Table value turns
// into SQL text through TableName, while request values go through the private Statement wrapper,
// which prepares, binds, steps and finalizes. The constructor has to open the file and create the
// tables before any Statement can be prepared against them. Record, List and Clear then share that
// one connection and hold mutex_ while they use it. Record also deletes the rows that fall out of
// the cap after its insert.
constexpr std::array<Table, 4> AllTables{Table::Impressions, Table::Events, Table::Clicks, Table::Queue};

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// These literals name the tables on disk and are also what ParseTableName accepts. Changing one
// makes the constructor create a new, empty table beside the old one.
std::string_view TableName(Table table) {
  switch (table) {
    case Table::Impressions: return "impressions";
    case Table::Events: return "events";
    case Table::Clicks: return "clicks";
    case Table::Queue: return "queue";
  }
  return "";
}

// The match is exact and case-sensitive: "events" gives Table::Events, "Events" gives nullopt.
std::optional<Table> ParseTableName(std::string_view name) {
  for (const Table table : AllTables) {
    if (TableName(table) == name) return table;
  }
  return std::nullopt;
}

// Owns one prepared statement. Callers create it after taking mutex_, so it is finalized before
// the lock is released.
class RecordingStore::Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      // The text is copied first because a later SQLite call on the connection may replace it.
      const std::string message = sqlite3_errmsg(db);
      // The destructor does not run when a constructor throws, so the statement is released here;
      // finalizing null does nothing.
      sqlite3_finalize(statement_);
      throw ServerError("recording database: " + message);
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  // Plain strings are bound as blobs, which keeps bodies with NUL bytes whole. SQLITE_TRANSIENT
  // makes SQLite take its own copy.
  void Bind(int index, const std::string& value) {
    sqlite3_bind_blob64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT);
  }
  void Bind(int index, const std::optional<std::string>& value) {
    if (value) sqlite3_bind_text64(statement_, index, value->data(), value->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else sqlite3_bind_null(statement_, index);
  }
  int Step() { return sqlite3_step(statement_); }

  std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Bytes(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    // SQLite returns a null pointer for a zero-length blob, so null is read as an empty string.
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
  }
  std::optional<std::string> OptionalText(int column) const {
    // The type is checked first because Bytes gives an empty string for NULL and for empty text
    // alike.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return Bytes(column);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// A cap of 0 is raised to 1; otherwise the trim in Record would delete the very row it had just
// inserted.
RecordingStore::RecordingStore(const std::filesystem::path& file, std::size_t maxRowsPerTable)
    : db_(nullptr, sqlite3_close), maxRows_(maxRowsPerTable == 0 ? 1 : maxRowsPerTable) {
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // Ownership is taken before the result is checked, since SQLite usually hands out a handle even
  // when opening fails, and that handle must still be closed.
  db_.reset(raw);
  if (opened != SQLITE_OK) {
    throw ServerError("recording database " + file.string() + ": " + (raw ? sqlite3_errmsg(raw) : "cannot be opened"));
  }
  // Waits up to five seconds for another connection's lock. It is set before the schema runs so
  // that those statements wait too.
  sqlite3_busy_timeout(db_.get(), 5000);
  std::string schema = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
  for (const Table table : AllTables) {
    const std::string name(TableName(table));
    // AUTOINCREMENT never reuses an id, which the trimming in Record relies on. The index serves
    // the count per dedup_key in List.
    schema += "CREATE TABLE IF NOT EXISTS " + name +
              " (id INTEGER PRIMARY KEY AUTOINCREMENT, received_at INTEGER NOT NULL, route TEXT NOT NULL,"
              " status INTEGER NOT NULL, body BLOB NOT NULL, query TEXT, user_agent TEXT, target_id TEXT, dedup_key TEXT);"
              "CREATE INDEX IF NOT EXISTS " + name + "_dedup ON " + name + " (dedup_key);";
  }
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), schema.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw ServerError("recording database " + file.string() + ": " + text);
  }
}

RecordingStore::~RecordingStore() = default;

bool RecordingStore::Record(Table table, const Recording& recording) {
  const std::string name(TableName(table));
  // The lock must span insert and trim: sqlite3_last_insert_rowid belongs to the connection, so
  // another thread's insert in between would change it.
  std::lock_guard lock(mutex_);
  try {
    Statement insert(db_.get(), "INSERT INTO " + name +
                                    " (received_at, route, status, body, query, user_agent, target_id, dedup_key)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, NowSeconds());
    // Wrapping the route in an optional selects the text overload of Bind; a plain string would be
    // stored as a blob.
    insert.Bind(2, std::optional<std::string>(recording.route));
    insert.Bind(3, std::int64_t{recording.status});
    insert.Bind(4, recording.body);
    insert.Bind(5, recording.query);
    insert.Bind(6, recording.userAgent);
    insert.Bind(7, recording.targetId);
    insert.Bind(8, recording.dedupKey);
    if (insert.Step() != SQLITE_DONE) return false;
    // Ids only grow, so the newest maxRows_ rows are those above this bound.
    const std::int64_t bound = sqlite3_last_insert_rowid(db_.get()) - static_cast<std::int64_t>(maxRows_);
    // With a cap of 3 and a new id of 5 the bound is 2, so rows 3, 4 and 5 stay. Until the ids
    // pass the cap the bound is not positive and nothing is deleted.
    if (bound > 0) {
      Statement trim(db_.get(), "DELETE FROM " + name + " WHERE id <= ?");
      trim.Bind(1, bound);
      trim.Step();
    }
    return true;
  } catch (const ServerError&) {
    return false;
  }
}

// The count covers the whole table, not just the rows returned: with keys a, a, b and `latest` 2,
// the rows a and b come back with counts 2 and 1.
std::vector<RecordedRow> RecordingStore::List(Table table, std::optional<std::size_t> latest) const {
  const std::string name(TableName(table));
  std::string sql = "SELECT id, received_at, route, status, body, query, user_agent, target_id, dedup_key,"
                    " CASE WHEN dedup_key IS NULL THEN 0 ELSE (SELECT COUNT(*) FROM " + name +
                    " AS d WHERE d.dedup_key = t.dedup_key) END FROM " + name + " AS t";
  sql += latest ? " ORDER BY id DESC LIMIT ?" : " ORDER BY id";
  std::lock_guard lock(mutex_);
  Statement select(db_.get(), sql);
  if (latest) select.Bind(1, static_cast<std::int64_t>(*latest));
  std::vector<RecordedRow> rows;
  while (select.Step() == SQLITE_ROW) {
    RecordedRow row;
    row.id = select.Int(0);
    row.receivedAt = select.Int(1);
    row.recording.route = select.Bytes(2);
    row.recording.status = static_cast<int>(select.Int(3));
    row.recording.body = select.Bytes(4);
    row.recording.query = select.OptionalText(5);
    row.recording.userAgent = select.OptionalText(6);
    row.recording.targetId = select.OptionalText(7);
    row.recording.dedupKey = select.OptionalText(8);
    row.count = select.Int(9);
    rows.push_back(std::move(row));
  }
  // The newest rows can only be limited in descending order, so they are turned round to give
  // oldest first in both cases.
  if (latest) std::reverse(rows.begin(), rows.end());
  return rows;
}

// Deleting the rows does not reset the AUTOINCREMENT counter, so ids go on growing afterwards.
// Unlike Record, this lets the ServerError of a failed prepare through.
void RecordingStore::Clear(Table table) {
  std::lock_guard lock(mutex_);
  Statement clear(db_.get(), "DELETE FROM " + std::string(TableName(table)));
  clear.Step();
}

}  // namespace Backend
