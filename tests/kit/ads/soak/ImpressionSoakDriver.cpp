// A headless program that tracks impressions at a steady rate through a real AdImpressionTracker,
// for the soak test that kills it at random moments. Each line on standard output is written
// whole and flushed at once, so a killed run leaves only complete lines:
//   ready <n>      the tracker has started with n impressions waiting from earlier runs
//   tracked <id>   TrackImpression returned for the impression whose "auction_id" is id
//   sending <id>   an upload attempt of id starts (first try or retry)
//   failed <id>    that attempt failed and will be retried
//   uploaded <id>  the server answered the upload of id and the queue no longer holds it
//   empty          (--until-empty) nothing is waiting any more; the program ends with status 0
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Runtime.h"
#include "kit/ads/AdImpressionTracker.h"
#include "kit/ads/ImpressionTrackerServices.h"

namespace {

using Clock = std::chrono::steady_clock;
using Vantorq::HyperCasual::AdImpressionTracker;
using Vantorq::HyperCasual::ImpressionRecord;

struct Options {
  std::filesystem::path data;
  std::string server;
  std::string run = "r";
  int intervalMs = 10;          // between two impressions; 0: track none
  int count = -1;               // impressions to track; -1: no limit
  bool untilEmpty = false;
  double timeScale = 1.0;       // game seconds per real second, so back-offs pass sooner
  double maxSeconds = 120.0;    // a run that goes on longer gives up with status 3
};

std::optional<Options> Parse(int argc, char** argv) {
  Options options;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return std::string(args[++i]);
    };
    const std::string_view arg = args[i];
    std::optional<std::string> value;
    if (arg == "--until-empty") {
      options.untilEmpty = true;
      continue;
    }
    if (!(value = next())) return std::nullopt;
    try {
      if (arg == "--data") options.data = *value;
      else if (arg == "--server") options.server = *value;
      else if (arg == "--run") options.run = *value;
      else if (arg == "--interval-ms") options.intervalMs = std::stoi(*value);
      else if (arg == "--count") options.count = std::stoi(*value);
      else if (arg == "--time-scale") options.timeScale = std::stod(*value);
      else if (arg == "--max-seconds") options.maxSeconds = std::stod(*value);
      else return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (options.data.empty() || options.server.empty() || options.intervalMs < 0 || options.timeScale <= 0) return std::nullopt;
  return options;
}

void Say(std::string_view word, std::string_view id) { Engine::Console::WriteLine(std::string(word) + " " + std::string(id)); }

std::string IdOf(const ImpressionRecord& record) { return record.value("auction_id", std::string("?")); }

int Run(const Options& options) {
  Engine::RunOptions run;
  run.manualClock = true;
  run.batchMode = true;
  run.dataPath = (options.data / "data").string();
  run.persistentDataPath = (options.data / "persistent").string();
  run.temporaryCachePath = (options.data / "cache").string();
  Engine::Runtime runtime(run);

  Vantorq::HyperCasual::ImpressionTrackerServices services;
  services.impressionServerUrl = options.server;
  services.appId = [] { return std::string("com.copter.soak"); };
  services.attributionDeviceId = [] { return std::string("soak-device"); };
  auto* tracker = AdImpressionTracker::Create(nullptr, std::move(services));

  // The tracker's timeline says when an attempt starts and ends; the record is its queue's front.
  std::string sending;
  const int listening = Engine::Milestones::Listen([&](const Engine::Milestone& m) {
    if (m.subsystem != "impression") return;
    const std::string_view text = m.text;
    if ((text.starts_with("uploading") || text.starts_with("retried")) && !tracker->impressionList.empty()) {
      sending = IdOf(tracker->impressionList.front());
      Say("sending", sending);
    } else if (text.starts_with("upload failed")) {
      Say("failed", sending);
    } else if (text.starts_with("uploaded")) {
      Say("uploaded", sending);
    }
  });

  tracker->Initialize();
  Say("ready", std::to_string(tracker->impressionList.size()));

  const auto start = Clock::now();
  auto last = start;
  auto nextTrack = start;
  int tracked = 0;
  int status = 0;
  while (true) {
    const auto now = Clock::now();
    const bool tracking = options.intervalMs > 0 && (options.count < 0 || tracked < options.count);
    if (tracking && now >= nextTrack) {
      const std::string id = options.run + "-" + std::to_string(tracked);
      ImpressionRecord record{{"auction_id", id}, {"ad_unit", "interstitial"}, {"country", "DE"}, {"revenue", 0.001}};
      tracker->TrackImpression(std::move(record), "IronSource", 0.001);
      Say("tracked", id);
      ++tracked;
      nextTrack += std::chrono::milliseconds(options.intervalMs);
    }
    const double elapsed = std::chrono::duration<double>(now - last).count();
    last = now;
    runtime.Step(static_cast<float>(elapsed * options.timeScale));
    if (options.untilEmpty && !tracking && tracker->impressionList.empty() && !tracker->impressionSending) {
      Say("empty", std::to_string(tracked));
      break;
    }
    if (std::chrono::duration<double>(now - start).count() > options.maxSeconds) {
      Say("gave-up", std::to_string(tracker->impressionList.size()));
      status = 3;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Engine::Milestones::Unlisten(listening);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = Parse(argc, argv);
  if (!options) {
    std::cerr << "usage: impression_soak_driver --data FOLDER --server URL [--run TAG] [--interval-ms N] [--count N]\n"
                 "                              [--until-empty] [--time-scale X] [--max-seconds S]\n";
    return 2;
  }
  // Only problems reach the console beside the driver's own lines.
  Engine::Debug::SetConsoleMinimum(Engine::LogType::Warning);
  return Run(*options);
}
