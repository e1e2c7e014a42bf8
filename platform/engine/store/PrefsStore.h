// Persistent key-value store of integers, floats and texts in one SQLite file (WAL mode).
// Set* changes the store in memory; Save() commits every change durably. When the file cannot
// be opened, read or written (damaged, locked, no permission), the error goes to the engine log
// and the store keeps working in memory; the file is never overwritten or removed by that. A
// file that can be read but not written (a read-only file or folder) still provides its values.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace Engine {

class PrefsStore {
 public:
  explicit PrefsStore(std::filesystem::path file);
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // A key of another type reads as the default.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Commits the changes since the last save; returns false (after logging) when it could not.
  bool Save();

  // False once the store runs in memory only because the file failed.
  bool isPersistent() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = std::variant<int, float, std::string>;
  struct Change {
    bool erased = false;
    Value value;
  };

  void Open();
  // Opens `name` (a path, or a URI with SQLITE_OPEN_URI) with `flags`, closing any connection.
  bool Connect(const std::string& name, int flags);
  // Reconnects without writing anything and runs the integrity check into `check`.
  bool ConnectForReading(std::string& check);
  bool Commit();
  // Records the error for the log (written once the lock is released), closes the file and
  // leaves the store in memory only. `reason` defaults to the database's last error.
  void Fail(std::string_view what, std::string_view reason = {});
  void Close();
  // Writes the messages recorded under the lock; called without holding it.
  void FlushLog();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
  std::map<std::string, Change, std::less<>> changes_;  // since the last successful save
  bool clearAll_ = false;
  sqlite3* db_ = nullptr;
  std::string pendingError_;
  std::string pendingWarning_;
};

class PlayerPrefs {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();
};

}  // namespace Engine
