// The stand-ins' call log: lines appended under one lock, the in-memory copy, and the log of
// the running engine.
#include "sdks/SdkCallLog.h"

#include <chrono>
#include <system_error>

#include "engine/async/MainThreadQueue.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "sdks/PerRunInstance.h"

namespace Engine {
namespace {

// Keeps a log of SDK calls, both as JSON lines in a file and in a bounded list in memory. Append
// turns a call into its line, then writes and stores it under the mutex, so file and memory share
// one order. The Calls overloads return copies taken under that mutex, so callers can use them
// while others append.
double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// An empty name matches every call of the SDK, which the one-argument Calls relies on.
bool Matches(const SdkCall& call, std::string_view sdk, std::string_view name) {
  return call.sdk == sdk && (name.empty() || call.call == name);
}

}  // namespace

SdkCallLog::SdkCallLog(std::filesystem::path file) : file_(std::move(file)) {}

void SdkCallLog::Append(std::string_view sdk, std::string_view call, nlohmann::ordered_json args) {
  SdkCall entry{std::string(sdk), std::string(call), std::move(args), NowSeconds()};
  if (entry.args.is_null()) entry.args = nlohmann::ordered_json::object();
  // Made before the lock to keep it short, and before the entry is moved into the list.
  const std::string line = ToLine(entry);
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    if (!file_.empty() && !opened_) {
      // Set before the attempt, so a failed open is neither retried nor reported again on later
      // calls.
      opened_ = true;
      std::error_code error;
      if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), error);
      out_.open(file_, std::ios::app | std::ios::binary);
      if (!out_) failure = "cannot open " + file_.string() + "; calls are kept in memory only";
    }
    if (out_.is_open()) {
      out_ << line << '\n';
      // Flushed per call, so lines already logged survive a crash of the process.
      out_.flush();
      if (!out_) {
        failure = "writing " + file_.string() + " failed; later calls are kept in memory only";
        // Closing makes is_open false, which ends file writing for this log after a single
        // warning.
        out_.close();
      }
    }
    calls_.push_back(std::move(entry));
    // One call is added at a time, so dropping one is enough to hold the limit.
    if (calls_.size() > MemoryLimit) calls_.pop_front();
  }
  // Outside the lock: a log sink may itself be slow or call back into the stand-ins.
  if (!failure.empty()) Debug::LogWarning("SDK call log: " + failure);
}

std::vector<SdkCall> SdkCallLog::Calls() const {
  std::lock_guard lock(mutex_);
  return {calls_.begin(), calls_.end()};
}

std::vector<SdkCall> SdkCallLog::Calls(std::string_view sdk) const { return Calls(sdk, {}); }

std::vector<SdkCall> SdkCallLog::Calls(std::string_view sdk, std::string_view call) const {
  std::lock_guard lock(mutex_);
  std::vector<SdkCall> found;
  for (const auto& entry : calls_)
    if (Matches(entry, sdk, call)) found.push_back(entry);
  return found;
}

std::string SdkCallLog::ToLine(const SdkCall& call) {
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["sdk"] = call.sdk;
  line["call"] = call.call;
  line["args"] = call.args;
  line["time"] = call.time;
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

SdkCall SdkCallLog::FromLine(std::string_view line) {
  // Malformed text throws here; a missing key or a wrong type throws below.
  const auto parsed = nlohmann::ordered_json::parse(line);
  SdkCall call;
  call.sdk = parsed.at("sdk").get<std::string>();
  call.call = parsed.at("call").get<std::string>();
  call.args = parsed.at("args");
  call.time = parsed.at("time").get<double>();
  return call;
}

std::shared_ptr<SdkCallLog> SdkCallLog::Current() {
  static PerRunInstance<SdkCallLog> current;
  return current.Get([](const std::filesystem::path& folder, bool) {
    // An empty folder must give an empty path, since joining it with FileName would write into the
    // working directory.
    return std::make_shared<SdkCallLog>(folder.empty() ? std::filesystem::path() : folder / FileName);
  });
}

}  // namespace Engine
