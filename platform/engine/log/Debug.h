// The engine's log: information, warning and error messages with an optional context object,
// written to every attached sink (console by default, files, and captures read by tests).
#pragma once

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Object;

enum class LogType { Log = 0, Warning = 1, Error = 2, Exception = 3 };

struct LogEntry {
  LogType type = LogType::Log;
  std::string message;
  std::string context;  // name of the context object, empty when none was given
};

// Receives every message. Called on the thread that logged; implementations guard their own state.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogEntry& entry) = 0;
};

class Debug {
 public:
  static void Log(std::string_view message, const Object* context = nullptr);
  static void LogWarning(std::string_view message, const Object* context = nullptr);
  static void LogError(std::string_view message, const Object* context = nullptr);
  static void LogException(const std::exception& error, const Object* context = nullptr);
  // Logs the exception held by `error` (or a note that it was not a std::exception).
  static void LogException(std::exception_ptr error, const Object* context = nullptr);

  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  // The console sink is attached by default; a headless tool may silence it, or keep only
  // messages of `minimum` and above (warnings and errors, say).
  static void SetConsoleEnabled(bool enabled);
  static void SetConsoleMinimum(LogType minimum);

 private:
  static void Write(LogType type, std::string_view message, const Object* context);
};

// The program's console: standard output, written one whole line at a time and flushed at
// once. The log's console sink and a program's own report both go through it, so that log
// lines never break into report lines, whichever threads write them.
class Console {
 public:
  // Writes `line` and a line feed; a line feed at the end of `line` is not doubled.
  static void WriteLine(std::string_view line);
};

// Writes each message as one line through Console, from `minimum` up (all types by default).
class ConsoleLogSink final : public LogSink {
 public:
  void Write(const LogEntry& entry) override;
  void SetMinimum(LogType minimum) { minimum_.store(minimum, std::memory_order_relaxed); }

 private:
  std::atomic<LogType> minimum_{LogType::Log};
};

// Appends to a text file, one line per message; the file is flushed after each write.
class FileLogSink final : public LogSink {
 public:
  explicit FileLogSink(const std::string& path);
  ~FileLogSink() override;
  void Write(const LogEntry& entry) override;
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

// Collects messages in memory while it is attached; tests read and clear it.
class LogCapture final : public LogSink {
 public:
  void Write(const LogEntry& entry) override;
  std::vector<LogEntry> Entries() const;
  // Messages of the given type, in the order they were written.
  std::vector<std::string> Messages(LogType type) const;
  bool Contains(std::string_view text) const;
  bool Contains(LogType type, std::string_view text) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

// Attaches a capture for the lifetime of the scope.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  LogCapture& operator*() const { return *capture_; }
  LogCapture* operator->() const { return capture_.get(); }

 private:
  std::shared_ptr<LogCapture> capture_;
};

const char* ToString(LogType type);

}  // namespace Engine
