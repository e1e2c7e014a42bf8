// The impression tracker's cost on the main thread: TrackImpression while the previous upload is
// in flight to an in-process server emulator (with the frames that carry the upload on, timed
// apart), and storing the queue at 10, 100 and 1,000 waiting records, in memory and durably.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "apps/backend/emulator/Server.h"
#include "engine/log/Debug.h"
#include "engine/store/PrefsStore.h"
#include "kit/ads/AdImpressionTracker.h"
#include "kit/ads/ImpressionQueue.h"

namespace {

using Clock = std::chrono::steady_clock;
using Vantorq::HyperCasual::AdImpressionTracker;
using Vantorq::HyperCasual::ImpressionRecord;
namespace ImpressionQueue = Vantorq::HyperCasual::ImpressionQueue;

// A fresh folder for the runtime's store and the emulator's data, removed afterwards.
class Folder {
 public:
  explicit Folder(const std::string& name) : path_(BenchFolder(name)) {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    std::filesystem::create_directories(path_ / "backend" / "content");
    std::ofstream(path_ / "backend" / "catalog.json") << R"({"apps": ["com.copter.bench"], "promoted": []})";
  }
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// What the mediation SDK hands over with a paid impression, roughly.
ImpressionRecord SdkRecord(int n) {
  return ImpressionRecord{{"auction_id", "auction-" + std::to_string(n)},
                          {"ad_unit", "interstitial"},
                          {"ad_network", "network-a"},
                          {"instance_name", "Bidding"},
                          {"instance_id", "4711"},
                          {"country", "DE"},
                          {"placement", "DefaultInterstitial"},
                          {"revenue", 0.0123},
                          {"precision", "BID"},
                          {"encrypted_cpm", ""}};
}

ImpressionRecord QueuedRecord(int n) {
  auto record = SdkRecord(n);
  record["ad_mediation"] = "IronSource";
  record["app_id"] = "com.copter.bench";
  record["appsflyer_id"] = "1700000000000-1234567890123456789";
  record["server_version"] = "v1";
  record["event_timestamp"] = "1766620800";
  return record;
}

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Per call: TrackImpression alone, with the upload of the previous record in flight. Frames run
// between calls until only the new record waits; their times are reported as counters.
void BM_TrackImpressionWhileUploading(benchmark::State& state) {
  const Folder folder("impression-bench-track");
  Backend::ServerOptions serverOptions;
  serverOptions.dataDir = folder.path() / "backend";
  serverOptions.dbFile = folder.path() / "backend" / "recording.sqlite";
  Backend::Server server(serverOptions);
  server.Start();

  Engine::RunOptions options = BenchRunOptions("impression-bench-track");
  Engine::Runtime runtime(options);
  Vantorq::HyperCasual::ImpressionTrackerServices services;
  services.impressionServerUrl = server.baseUrl();
  services.appId = [] { return std::string("com.copter.bench"); };
  services.attributionDeviceId = [] { return std::string("1700000000000-1234567890123456789"); };
  auto* tracker = AdImpressionTracker::Create(nullptr, std::move(services));
  tracker->Initialize();

  // Frames that took in an answer (and saved the shorter queue) apart from those that did not.
  struct FrameTimes {
    double totalUs = 0;
    double maxUs = 0;
    std::int64_t count = 0;
    void Add(double us) {
      totalUs += us;
      maxUs = std::max(maxUs, us);
      ++count;
    }
    double Mean() const { return count ? totalUs / static_cast<double>(count) : 0.0; }
  };
  FrameTimes answered;
  FrameTimes other;
  int n = 0;
  const auto frame = [&] {
    const std::size_t before = tracker->impressionList.size();
    const auto begin = Clock::now();
    runtime.Step(1.0f / 60.0f);
    const double us = Microseconds(Clock::now() - begin);
    (tracker->impressionList.size() < before ? answered : other).Add(us);
  };
  for (auto _ : state) {
    const auto begin = Clock::now();
    tracker->TrackImpression(SdkRecord(n++), "IronSource", 0.0123);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    frame();
    while (tracker->impressionList.size() > 1) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      frame();
    }
  }
  while (!tracker->impressionList.empty() || tracker->impressionSending) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    runtime.Step(1.0f / 60.0f);
  }
  state.counters["answer_frame_mean_us"] = answered.Mean();
  state.counters["answer_frame_max_us"] = answered.maxUs;
  state.counters["other_frame_mean_us"] = other.Mean();
  state.counters["other_frame_max_us"] = other.maxUs;
  state.counters["frames_per_call"] =
      static_cast<double>(answered.count + other.count) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_TrackImpressionWhileUploading)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Storing a queue of N waiting records: serialising it into the store's memory only.
void BM_QueueStoreInMemory(benchmark::State& state) {
  const Folder folder("impression-bench-store");
  Engine::Runtime runtime(BenchRunOptions("impression-bench-store"));
  std::vector<ImpressionRecord> queue;
  for (int i = 0; i < state.range(0); ++i) queue.push_back(QueuedRecord(i));
  for (auto _ : state) ImpressionQueue::Store(queue);
  state.counters["bytes"] = static_cast<double>(Engine::PlayerPrefs::GetString(ImpressionQueue::Key).size());
}
BENCHMARK(BM_QueueStoreInMemory)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same, committed durably as every change of the queue is (the record changes each time,
// as the request time stamp does, so every save writes).
void BM_QueueStoreDurably(benchmark::State& state) {
  const Folder folder("impression-bench-save");
  Engine::Runtime runtime(BenchRunOptions("impression-bench-save"));
  std::vector<ImpressionRecord> queue;
  for (int i = 0; i < state.range(0); ++i) queue.push_back(QueuedRecord(i));
  std::int64_t stamp = 0;
  for (auto _ : state) {
    queue.front()["request_timestamp"] = std::to_string(stamp++);
    ImpressionQueue::Store(queue);
    Engine::PlayerPrefs::Save();
  }
}
BENCHMARK(BM_QueueStoreDurably)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Reading the stored queue back at start-up.
void BM_QueueLoad(benchmark::State& state) {
  const Folder folder("impression-bench-load");
  Engine::Runtime runtime(BenchRunOptions("impression-bench-load"));
  std::vector<ImpressionRecord> queue;
  for (int i = 0; i < state.range(0); ++i) queue.push_back(QueuedRecord(i));
  ImpressionQueue::Store(queue);
  for (auto _ : state) benchmark::DoNotOptimize(ImpressionQueue::Load());
}
BENCHMARK(BM_QueueLoad)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The tracker's info line for every answer would drown the table.
  Engine::Debug::SetConsoleMinimum(Engine::LogType::Warning);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
