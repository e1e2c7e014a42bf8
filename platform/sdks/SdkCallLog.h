// The call log of the outside SDKs' stand-ins: every call a stand-in receives, one JSON object
// per line in "sdk-calls.jsonl" of the persistent data folder, and kept in memory for tests.
//
//   Engine::SdkCallLog::Current()->Append("analytics", "logEvent", {{"name", "level_start"}});
//   for (const auto& call : Engine::SdkCallLog::Current()->Calls("analytics")) ...
//
// A line reads {"sdk": "analytics", "call": "logEvent", "args": {...}, "time": 1766624000.125}
// (time in seconds since the Unix epoch). Appending and reading are safe from any thread.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine {

struct SdkCall {
  std::string sdk;   // "analytics", "crash-reports", "social", ...
  std::string call;  // the operation as the SDK names it
  nlohmann::ordered_json args = nlohmann::ordered_json::object();
  double time = 0.0;
};

class SdkCallLog {
 public:
  static constexpr std::string_view FileName = "sdk-calls.jsonl";
  // Calls kept in memory; older ones stay only in the file.
  static constexpr std::size_t MemoryLimit = 20000;

  // Appends to `file` (its folder is made on the first call); an empty path keeps memory only.
  explicit SdkCallLog(std::filesystem::path file);
  SdkCallLog(const SdkCallLog&) = delete;
  SdkCallLog& operator=(const SdkCallLog&) = delete;

  void Append(std::string_view sdk, std::string_view call,
              nlohmann::ordered_json args = nlohmann::ordered_json::object());

  std::vector<SdkCall> Calls() const;
  std::vector<SdkCall> Calls(std::string_view sdk) const;
  std::vector<SdkCall> Calls(std::string_view sdk, std::string_view call) const;
  const std::filesystem::path& file() const { return file_; }

  // The line written for a call (no line break). Text that is not UTF-8 is written with
  // replacement characters rather than refused.
  static std::string ToLine(const SdkCall& call);
  // A line of the file back as a call; throws nlohmann::json::exception for anything else.
  static SdkCall FromLine(std::string_view line);

  // The log of the running engine, in its persistent data folder. The main thread picks the
  // log of the runtime it runs (a new one when the folder changed); other threads get the one
  // the main thread picked last, or a memory-only log before that.
  static std::shared_ptr<SdkCallLog> Current();

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::deque<SdkCall> calls_;
  std::ofstream out_;
  bool opened_ = false;
};

}  // namespace Engine
