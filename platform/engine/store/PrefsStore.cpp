// PrefsStore: values held in memory, changes committed to one SQLite table in a single
// transaction per Save(); any file failure turns the store into a memory-only one.
#include "engine/store/PrefsStore.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

// Stored in the `type` column; equal to the variant index of the value.
enum class StoredType : int { Int = 0, Float = 1, String = 2 };

// A locked file fails after this long instead of stalling the frame.
constexpr int kBusyTimeoutMs = 200;

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement Prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return nullptr;
  }
  return Statement(raw);
}

// Runs a fixed statement to completion, ignoring the rows it returns.
bool Run(sqlite3* db, std::string_view sql) {
  const Statement statement = Prepare(db, sql);
  if (!statement) return false;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

// The first column of the first row as text (empty when there is no row); false on error.
bool QueryText(sqlite3* db, std::string_view sql, std::string& out) {
  const Statement statement = Prepare(db, sql);
  if (!statement) return false;
  const int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    out.assign(text ? text : "");
    return true;
  }
  out.clear();
  return rc == SQLITE_DONE;
}

// Never passes a null pointer: SQLite would bind NULL instead of an empty text.
bool BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int bytes = sqlite3_column_bytes(statement, column);
  return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

// Any of SQLite's "attempt to write a readonly database" codes.
bool IsReadOnlyError(sqlite3* db) { return db && (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_READONLY; }

// A URI naming exactly `file`: every byte but unreserved ones and '/' is percent-encoded, so
// that no character of the path can be read as a URI parameter.
std::string FileUri(const std::filesystem::path& file, std::string_view parameters) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const std::string path = file.string();
  // An absolute path gets an empty authority, so that a leading "//" cannot name a host.
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0F];
    }
  }
  uri += '?';
  uri += parameters;
  return uri;
}

// True when a write-ahead log with content lies beside `file`: then the file alone is not the
// saved state.
bool HasPendingLog(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(std::filesystem::path(file.string() + "-wal"), error);
  if (!error) return size > 0;
  return error != std::errc::no_such_file_or_directory;  // one that cannot be looked at counts
}

// The integrity report without its header, on one line for the log.
std::string OneLine(std::string_view report) {
  constexpr std::string_view header = "*** in database main ***";
  if (report.starts_with(header)) report.remove_prefix(header.size());
  std::string line;
  for (const char c : report) {
    if (c != '\n') {
      line += c;
    } else if (!line.empty()) {
      line += "; ";
    }
  }
  return line;
}

bool BindValue(sqlite3_stmt* statement, int index, const std::variant<int, float, std::string>& value) {
  if (const int* i = std::get_if<int>(&value)) return sqlite3_bind_int(statement, index, *i) == SQLITE_OK;
  if (const float* f = std::get_if<float>(&value)) {
    // SQLite turns NaN into NULL anyway; the loader reads a NULL float back as NaN.
    if (std::isnan(*f)) return sqlite3_bind_null(statement, index) == SQLITE_OK;
    return sqlite3_bind_double(statement, index, static_cast<double>(*f)) == SQLITE_OK;
  }
  return BindText(statement, index, std::get<std::string>(value));
}

// Reads the value of a row; false when the row does not hold what its type says.
bool ReadValue(sqlite3_stmt* statement, std::variant<int, float, std::string>& out) {
  if (sqlite3_column_type(statement, 1) != SQLITE_INTEGER) return false;
  const sqlite3_int64 type = sqlite3_column_int64(statement, 1);
  if (type < 0 || type > static_cast<int>(StoredType::String)) return false;
  const int columnType = sqlite3_column_type(statement, 2);
  switch (static_cast<StoredType>(type)) {
    case StoredType::Int: {
      if (columnType != SQLITE_INTEGER) return false;
      const sqlite3_int64 v = sqlite3_column_int64(statement, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
      out = static_cast<int>(v);
      return true;
    }
    case StoredType::Float:
      if (columnType == SQLITE_NULL) {
        out = std::numeric_limits<float>::quiet_NaN();
        return true;
      }
      if (columnType != SQLITE_FLOAT && columnType != SQLITE_INTEGER) return false;
      out = static_cast<float>(sqlite3_column_double(statement, 2));
      return true;
    case StoredType::String:
      if (columnType != SQLITE_TEXT && columnType != SQLITE_BLOB) return false;
      out = ColumnText(statement, 2);
      return true;
  }
  return false;
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path file) : file_(std::move(file)) {
  Open();
  FlushLog();
}

PrefsStore::~PrefsStore() { Close(); }

void PrefsStore::Open() {
  if (const auto folder = file_.parent_path(); !folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      Fail("could not create the folder of", error.message());
      return;
    }
  }

  if (!Connect(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
    Fail("could not open");
    return;
  }

  // Checks before anything may write: a damaged file must stay exactly as it is.
  std::string check;
  bool readable = QueryText(db_, "PRAGMA quick_check(1)", check);
  bool readOnlyFolder = false;
  if (!readable && IsReadOnlyError(db_)) {
    // A store in WAL mode needs its folder to be writable even for reading (for the log's
    // index); in a read-only folder it is read through a connection that writes nothing.
    readOnlyFolder = true;
    readable = ConnectForReading(check);
  }
  if (!readable) {
    Fail("could not read");
    return;
  }
  if (check != "ok") {
    Fail("found damage in", OneLine(check));
    return;
  }

  // Load first, so a file that turns out read-only still provides its values.
  std::string table;
  if (!QueryText(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", table)) {
    Fail("could not read");
    return;
  }
  if (!table.empty()) {
    const Statement select = Prepare(db_, "SELECT key, type, value FROM prefs");
    if (!select) {
      Fail("could not read the table of");
      return;
    }
    int skipped = 0;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      Value value;
      if (sqlite3_column_type(select.get(), 0) == SQLITE_NULL || !ReadValue(select.get(), value)) {
        ++skipped;
        continue;
      }
      values_.insert_or_assign(ColumnText(select.get(), 0), std::move(value));
    }
    if (rc != SQLITE_DONE) {
      values_.clear();
      Fail("could not read");
      return;
    }
    if (skipped > 0) {
      pendingWarning_ = "Prefs store: ignored " + std::to_string(skipped) + " unreadable entries in \"" +
                        file_.string() + "\".";
    }
  }

  if (readOnlyFolder) {
    Fail("cannot write to", "its folder is read-only");
    return;
  }
  if (sqlite3_db_readonly(db_, "main") == 1) {
    Fail("cannot write to", "the file is read-only");
    return;
  }
  std::string mode;
  if (!QueryText(db_, "PRAGMA journal_mode = WAL", mode)) {
    Fail("could not set up");
    return;
  }
  if (mode != "wal") {
    Fail("could not set up", "write-ahead logging is not available (journal mode \"" + mode + "\")");
    return;
  }
  if (!Run(db_, "PRAGMA synchronous = FULL") ||
      !Run(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")) {
    Fail("could not set up");
    return;
  }
}

bool PrefsStore::Connect(const std::string& name, int flags) {
  Close();
  if (sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return false;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return true;
}

bool PrefsStore::ConnectForReading(std::string& check) {
  // Read-only first, which still sees a write-ahead log left beside the file. Without a log
  // index the folder cannot hold, SQLite reads the file only as immutable, which ignores any
  // log: that is the saved state only when no log with content is left.
  constexpr int kFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  if (!Connect(FileUri(file_, "mode=ro"), kFlags)) return false;
  if (QueryText(db_, "PRAGMA quick_check(1)", check)) return true;
  if (!IsReadOnlyError(db_) || HasPendingLog(file_)) return false;
  if (!Connect(FileUri(file_, "immutable=1"), kFlags)) return false;
  return QueryText(db_, "PRAGMA quick_check(1)", check);
}

void PrefsStore::Fail(std::string_view what, std::string_view reason) {
  std::string detail(reason);
  if (detail.empty() && db_) detail = sqlite3_errmsg(db_);
  pendingError_ = "Prefs store: " + std::string(what) + " \"" + file_.string() + "\"";
  if (!detail.empty()) pendingError_ += " (" + detail + ")";
  pendingError_ += "; values are kept in memory only from now on and will not be saved.";
  if (db_ && !sqlite3_get_autocommit(db_)) Run(db_, "ROLLBACK");
  Close();
}

void PrefsStore::Close() {
  if (!db_) return;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void PrefsStore::FlushLog() {
  std::string error;
  std::string warning;
  {
    std::lock_guard lock(mutex_);
    error = std::exchange(pendingError_, {});
    warning = std::exchange(pendingWarning_, {});
  }
  if (!warning.empty()) Debug::LogWarning(warning);
  if (!error.empty()) Debug::LogError(error);
}

bool PrefsStore::Commit() {
  if (!db_) return false;
  if (changes_.empty() && !clearAll_) return true;

  if (!Run(db_, "BEGIN IMMEDIATE")) {
    const int code = sqlite3_errcode(db_);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
      // Another process holds the file for now: nothing is lost, the next save tries again.
      pendingError_ = "Prefs store: could not save to \"" + file_.string() +
                      "\" (it is locked by another process); the changes stay in memory and the next save tries again.";
      return false;
    }
    Fail("could not save to");
    return false;
  }
  if (clearAll_ && !Run(db_, "DELETE FROM prefs")) {
    Fail("could not save to");
    return false;
  }
  const Statement upsert = Prepare(db_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)");
  const Statement erase = Prepare(db_, "DELETE FROM prefs WHERE key = ?1");
  if (!upsert || !erase) {
    Fail("could not save to");
    return false;
  }
  for (const auto& [key, change] : changes_) {
    sqlite3_stmt* statement = change.erased ? erase.get() : upsert.get();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    bool bound = BindText(statement, 1, key);
    if (!change.erased) {
      bound = bound && sqlite3_bind_int(statement, 2, static_cast<int>(change.value.index())) == SQLITE_OK &&
              BindValue(statement, 3, change.value);
    }
    if (!bound || sqlite3_step(statement) != SQLITE_DONE) {
      Fail("could not save to");
      return false;
    }
  }
  if (!Run(db_, "COMMIT")) {
    Fail("could not save to");
    return false;
  }
  changes_.clear();
  clearAll_ = false;
  return true;
}

bool PrefsStore::Save() {
  bool saved;
  {
    std::lock_guard lock(mutex_);
    saved = Commit();
  }
  FlushLog();
  return saved;
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* value = std::get_if<int>(&it->second);
  return value ? *value : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* value = std::get_if<float>(&it->second);
  return value ? *value : defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(defaultValue);
}

void PrefsStore::SetInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), Value(value));
  changes_.insert_or_assign(std::string(key), Change{false, Value(value)});
}

void PrefsStore::SetFloat(std::string_view key, float value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), Value(value));
  changes_.insert_or_assign(std::string(key), Change{false, Value(value)});
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
  changes_.insert_or_assign(std::string(key), Change{false, Value(std::string(value))});
}

bool PrefsStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void PrefsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
  changes_.insert_or_assign(std::string(key), Change{true, Value()});
}

void PrefsStore::DeleteAll() {
  std::lock_guard lock(mutex_);
  values_.clear();
  changes_.clear();
  clearAll_ = true;
}

bool PrefsStore::isPersistent() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

}  // namespace Engine
