// Throughput and tail latency of the server emulator's impression upload: 8 keep-alive clients
// posting records to /send-data/ironsource/v1 at once, each recorded in SQLite.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "apps/backend/emulator/Server.h"

namespace {

// One iteration sends 8 x 250 = 2,000 requests.
constexpr int Clients = 8;
constexpr int RequestsPerClient = 250;

// A data folder with the smallest valid catalog, and the database, in a fresh temporary folder.
class BenchFolder {
 public:
  BenchFolder() : path_(std::filesystem::temp_directory_path() / ("backend-bench-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(path_ / "content");
    // The stream is a temporary, closed at the end of this statement, so the catalog is complete
    // before a server reads it.
    std::ofstream(path_ / "catalog.json") << R"({"apps": ["com.example.host"], "promoted": []})";
  }
  ~BenchFolder() {
    // With an error code, remove_all reports a failed cleanup there instead of throwing out of a
    // destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_ImpressionUpload(benchmark::State& state) {
  // Declared before the server, so it is destroyed after it and the database's folder outlives its
  // user.
  BenchFolder folder;
  Backend::ServerOptions options;
  options.dataDir = folder.path();
  options.dbFile = folder.path() / "recording.sqlite";
  Backend::Server server(options);
  server.Start();

  std::vector<double> latenciesUs;
  double seconds = 0;
  std::int64_t requests = 0;
  std::int64_t failures = 0;
  for (auto _ : state) {
    // Each thread writes only to its own slot, and the outer vectors never grow while threads run,
    // so no lock is needed.
    std::vector<std::vector<double>> perClient(Clients);
    std::vector<std::int64_t> failed(Clients, 0);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < Clients; ++c) {
      // `c` is copied because the loop goes on changing it; everything else is shared by reference
      // and outlives the join.
      threads.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", server.port());
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        perClient[c].reserve(RequestsPerClient);
        for (int i = 0; i < RequestsPerClient; ++i) {
          // Client 3's request 7 carries event time 1700000007 and request time "3", so no two
          // bodies within an iteration are equal.
          const std::string body = R"({"ad_mediation": "IronSource", "app_id": "com.example.host", "server_version": "v1", "revenue": 0.0123, "event_timestamp": ")" +
                                   std::to_string(1700000000 + i) + R"(", "request_timestamp": ")" + std::to_string(c) + "\"}";
          const auto sent = std::chrono::steady_clock::now();
          const auto response = client.Post("/send-data/ironsource/v1", body, "application/json");
          // Failed requests are timed too, so read the percentiles together with the failures
          // counter.
          perClient[c].push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count());
          if (!response || response->status != 200) ++failed[c];
        }
      });
    }
    for (auto& thread : threads) thread.join();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int c = 0; c < Clients; ++c) {
      latenciesUs.insert(latenciesUs.end(), perClient[c].begin(), perClient[c].end());
      failures += failed[c];
    }
    requests += Clients * RequestsPerClient;
  }
  server.Stop();

  std::sort(latenciesUs.begin(), latenciesUs.end());
  // Needs the sorted list. With 16,000 samples the index is 16,000 * 99 / 100 = 15,840;
  // multiplying first keeps the integer division from giving zero.
  const auto p99 = latenciesUs.empty() ? 0.0 : latenciesUs[std::min(latenciesUs.size() - 1, latenciesUs.size() * 99 / 100)];
  state.counters["requests_per_s"] = seconds > 0 ? static_cast<double>(requests) / seconds : 0.0;
  state.counters["p99_us"] = p99;
  state.counters["p50_us"] = latenciesUs.empty() ? 0.0 : latenciesUs[latenciesUs.size() / 2];
  state.counters["failures"] = static_cast<double>(failures);
}
// Eight iterations give 16,000 uploads. Real time is used because the work happens on other
// threads, which the main thread's CPU time would miss.
BENCHMARK(BM_ImpressionUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
