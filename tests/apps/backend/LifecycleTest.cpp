// Starting and stopping in-process: no thread left behind, stalls ended by Stop(), binding
// errors, the body limit, and many clients at once.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "TestData.h"

namespace {

using nlohmann::json;

// Starts and stops servers inside the test process and checks what they leave behind. The thread
// tests take a baseline from `SettledThreadCount` after a warm-up server has gone, run another
// server in an inner block and expect the same number once the block has ended. `TestOptions` puts
// the recording in the test's own temporary folder. The remaining tests cover a second start, a
// busy port, the body limit and parallel uploads.
std::size_t ThreadCount() {
  std::size_t count = 0;
  // Linux lists one entry here for each thread of the process, the calling one included.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

Backend::ServerOptions TestOptions(const BackendTest::TempFolder& folder) {
  Backend::ServerOptions options;
  options.dataDir = BackendTest::TestDataDir();
  options.dbFile = folder.path() / "recording.sqlite";
  return options;
}

// The process's threads once one server has come and gone: runtimes start helper threads of
// their own on first use (the thread sanitizer's, for one), which are no server's leftovers.
std::size_t SettledThreadCount(const BackendTest::TempFolder& folder) {
  {
    Backend::Server warmUp(TestOptions(folder));
    warmUp.Start();
    httplib::Client client("127.0.0.1", warmUp.port());
    // A real request is made so that helper threads started on first use already exist when the
    // baseline is taken.
    client.Get("/probe");
  }
  return ThreadCount();
}

TEST(Lifecycle, StartServeStopLeavesNoThread) {
  BackendTest::TempFolder folder;
  const std::size_t before = SettledThreadCount(folder);
  {
    Backend::Server server(TestOptions(folder));
    server.Start();
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
    // Shows that the count does notice a running server, without which the equality at the end
    // would prove little.
    EXPECT_GT(ThreadCount(), before);
    httplib::Client client("127.0.0.1", server.port());
    const auto probe = client.Get("/probe");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 204);
    server.Stop();
    server.Stop();  // idempotent
  }
  EXPECT_EQ(ThreadCount(), before);
}

TEST(Lifecycle, StopEndsStalledAndDelayedAnswers) {
  BackendTest::TempFolder folder;
  const std::size_t before = SettledThreadCount(folder);
  {
    auto options = TestOptions(folder);
    const auto faults = folder.path() / "faults.json";
    // The delay is ten minutes, longer than the clients' read timeout of 120 seconds, so no answer
    // to /probe arrives by itself during the test.
    std::ofstream(faults) << R"([{"route": "/probe", "delayMs": 600000},
                                 {"route": "/remote-config/", "stallAfterBytes": 3}])";
    options.faultsFile = faults;
    Backend::Server server(options);
    server.Start();
    std::vector<std::thread> clients;
    std::atomic<int> ended{0};
    for (const char* path : {"/probe", "/remote-config/com.example.host", "/probe"}) {
      // `path` is copied because the loop variable changes; what is captured by reference outlives
      // the threads, which are joined in this block.
      clients.emplace_back([&, path] {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(std::chrono::seconds(120));
        client.Get(path);
        // Counts each request that returned, whether it succeeded or not.
        ++ended;
      });
    }
    // Gives the clients time to reach their faulted answers; one that comes later is refused,
    // which ends it just as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Stop();
    // Joining comes before `ended` is read, so all increments are in.
    for (auto& client : clients) client.join();
    EXPECT_EQ(ended, 3);
  }
  EXPECT_EQ(ThreadCount(), before);
}

TEST(Lifecycle, StartingTwiceOrOnABusyPortFails) {
  BackendTest::TempFolder folder;
  Backend::Server first(TestOptions(folder));
  first.Start();
  EXPECT_THROW(first.Start(), Backend::ServerError);
  auto options = TestOptions(folder);
  options.port = first.port();
  // A second recording file leaves the port as the point of conflict.
  options.dbFile = folder.path() / "second.sqlite";
  Backend::Server second(options);
  try {
    // Binding happens here and not in the constructor, which is why `second` is built outside the
    // try block.
    second.Start();
    FAIL() << "bound a busy port";
  } catch (const Backend::ServerError& error) {
    EXPECT_NE(std::string(error.what()).find(std::to_string(first.port())), std::string::npos) << error.what();
  }
}

TEST(Lifecycle, BodiesPastTheLimitAreRefused) {
  BackendTest::TempFolder folder;
  auto options = TestOptions(folder);
  options.maxBodyBytes = 1000;
  BackendTest::RunningBackend backend(options);
  // The padding alone is 2000 bytes, twice the limit, while the record sent afterwards fits
  // easily.
  const auto big = backend.Post("/send-data/ironsource/v1", R"({"app_id": "a", "event_timestamp": "1", "pad": ")" + std::string(2000, 'x') + "\"}");
  EXPECT_EQ(big.statusCode, 413);
  // Parsing without exceptions turns a body that is not JSON into a discarded value, for which
  // contains() is false, so the check fails instead of throwing.
  EXPECT_TRUE(json::parse(big.body, nullptr, false).contains("error")) << big.body;
  EXPECT_EQ(backend.Post("/send-data/ironsource/v1", R"({"app_id": "a", "event_timestamp": "1"})").statusCode, 200);
  EXPECT_EQ(backend.Inspect("impressions").size(), 1u);
}

TEST(Lifecycle, ManyClientsAtOnceAreAllRecorded) {
  BackendTest::TempFolder folder;
  BackendTest::RunningBackend backend(TestOptions(folder));
  constexpr int Clients = 8;
  constexpr int Each = 25;
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int c = 0; c < Clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", backend.server().port());
      client.set_keep_alive(true);
      for (int i = 0; i < Each; ++i) {
        // `i` stays below 1000, so no two timestamps are equal: client 2 sends 2007 as its eighth.
        // Equal ones would count as repeats and break the last check.
        const json record{{"app_id", "a"}, {"event_timestamp", std::to_string(c * 1000 + i)}};
        const auto response = client.Post("/send-data/ironsource/v1", record.dump(), "application/json");
        // `response` is false when the transfer itself failed, so it is tested before the status.
        if (response && response->status == 200) ++ok;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ok, Clients * Each);
  const json recorded = backend.Inspect("impressions");
  // 8 clients with 25 records each make 200 rows.
  ASSERT_EQ(recorded.size(), static_cast<std::size_t>(Clients * Each));
  for (const auto& row : recorded) EXPECT_EQ(row["count"], 1);
}

}  // namespace
