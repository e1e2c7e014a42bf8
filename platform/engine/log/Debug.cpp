// Sink list and the standard sinks of the engine log.
#include "engine/log/Debug.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Object.h"

namespace Engine {
namespace {

// Delivers each log message to a list of sinks, and implements the console, file and in-memory
// sinks. The logging calls of Debug end in Debug::Write, which builds one LogEntry, takes a
// snapshot of the list and calls its sinks in order. The list is not edited in place: Change
// copies it, edits the copy and swaps it in under the mutex. Sinks therefore run without the
// registry lock, can be called from several threads at once, and may still get a message from an
// older snapshot just after removal.
struct SinkRegistry {
  std::mutex mutex;
  // Replaced whole on change so that writers walk a snapshot without holding the lock.
  std::shared_ptr<const std::vector<std::shared_ptr<LogSink>>> sinks;
  std::shared_ptr<ConsoleLogSink> console = std::make_shared<ConsoleLogSink>();

  // Done in the body, not in an initializer list: sinks is declared before console, so console
  // would not exist yet when sinks is initialized.
  SinkRegistry() { sinks = std::make_shared<const std::vector<std::shared_ptr<LogSink>>>(1, console); }

  std::shared_ptr<const std::vector<std::shared_ptr<LogSink>>> Snapshot() {
    std::lock_guard lock(mutex);
    return sinks;
  }
  template <class Edit>
  void Change(Edit edit) {
    std::lock_guard lock(mutex);
    auto copy = *sinks;
    // Runs with the mutex held, so an edit must not log or use the registry again; the mutex is
    // not recursive.
    edit(copy);
    sinks = std::make_shared<const std::vector<std::shared_ptr<LogSink>>>(std::move(copy));
  }
};

SinkRegistry& Registry() {
  static SinkRegistry registry;
  return registry;
}

// An error "disk full" with context "Saver" becomes "[error] disk full (Saver)" and a newline.
std::string FormatLine(const LogEntry& entry) {
  std::string line;
  line.reserve(entry.message.size() + 32);
  line += '[';
  line += ToString(entry.type);
  line += "] ";
  line += entry.message;
  if (!entry.context.empty()) {
    line += " (";
    line += entry.context;
    line += ')';
  }
  line += '\n';
  return line;
}

}  // namespace

const char* ToString(LogType type) {
  switch (type) {
    case LogType::Log: return "info";
    case LogType::Warning: return "warning";
    case LogType::Error: return "error";
    case LogType::Exception: return "exception";
  }
  return "?";
}

void Debug::Log(std::string_view message, const Object* context) { Write(LogType::Log, message, context); }
void Debug::LogWarning(std::string_view message, const Object* context) { Write(LogType::Warning, message, context); }
void Debug::LogError(std::string_view message, const Object* context) { Write(LogType::Error, message, context); }
void Debug::LogException(const std::exception& error, const Object* context) {
  Write(LogType::Exception, error.what(), context);
}
void Debug::LogException(std::exception_ptr error, const Object* context) {
  try {
    // Rethrowing gives access to the exception behind the pointer; a null pointer logs nothing.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    LogException(e, context);
  } catch (...) {
    Write(LogType::Exception, "unknown exception", context);
  }
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
  // Write calls the sinks without a null check, so a null one must not enter the list.
  if (!sink) return;
  Registry().Change([&](auto& sinks) { sinks.push_back(std::move(sink)); });
}

void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  Registry().Change([&](auto& sinks) { std::erase(sinks, sink); });
}

void Debug::SetConsoleEnabled(bool enabled) {
  auto& registry = Registry();
  registry.Change([&](auto& sinks) {
    // Erased first, so enabling twice does not list the console twice. The registry keeps its own
    // pointer, so the sink and its minimum survive being disabled.
    std::erase(sinks, registry.console);
    if (enabled) sinks.insert(sinks.begin(), registry.console);
  });
}

void Debug::SetConsoleMinimum(LogType minimum) { Registry().console->SetMinimum(minimum); }

void Debug::Write(LogType type, std::string_view message, const Object* context) {
  LogEntry entry{type, std::string(message), context ? context->name() : std::string()};
  // Held for the whole loop: a range over a temporary's referent would outlive the temporary.
  const auto sinks = Registry().Snapshot();
  for (const auto& sink : *sinks) sink->Write(entry);
}

void Console::WriteLine(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // The stream's own lock, so that other writers of standard output that take it (the kit's
  // console output does) keep their lines whole too.
  flockfile(stdout);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  funlockfile(stdout);
}

void ConsoleLogSink::Write(const LogEntry& entry) {
  if (static_cast<int>(entry.type) < static_cast<int>(minimum_.load(std::memory_order_relaxed))) return;
  Console::WriteLine(FormatLine(entry));
}

// A failed open leaves file_ null, and Write then drops entries silently.
FileLogSink::FileLogSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileLogSink::~FileLogSink() {
  if (file_) std::fclose(file_);
}

void FileLogSink::Write(const LogEntry& entry) {
  if (!file_) return;
  const std::string line = FormatLine(entry);
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  // Flushed per entry, so lines already logged are not lost in the stream's buffer if the process
  // crashes.
  std::fflush(file_);
}

void LogCapture::Write(const LogEntry& entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
}

std::vector<LogEntry> LogCapture::Entries() const {
  // The lock covers the copy that is returned, since other threads may append as soon as it is
  // released.
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> LogCapture::Messages(LogType type) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.type == type) out.push_back(e.message);
  return out;
}

bool LogCapture::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  // An empty text matches any message, so it tells whether anything was captured at all.
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; });
}

bool LogCapture::Contains(LogType type, std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.type == type && e.message.find(text) != std::string::npos;
  });
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

// Other sinks keep getting messages while the capture is in place.
ScopedLogCapture::ScopedLogCapture() : capture_(std::make_shared<LogCapture>()) { Debug::AddSink(capture_); }
ScopedLogCapture::~ScopedLogCapture() { Debug::RemoveSink(capture_); }

}  // namespace Engine
