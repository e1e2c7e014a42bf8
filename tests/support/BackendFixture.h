// A server emulator per test: BackendTest::RunningBackend starts a Backend::Server on 127.0.0.1
// and a free port over a data folder, recording into a database in its own temporary folder, and
// stops it (joining every thread) when it goes. BackendTest::BackendFixture is the same as a
// GoogleTest fixture; override DataDir() or Configure() to change what it serves.
//
//   class QueueTest : public BackendTest::BackendFixture {};
//   TEST_F(QueueTest, Answers) {
//     auto r = Post("/api/queue", payload);            // Engine::Net::HttpClient, blocking
//     EXPECT_EQ(Inspect("queue").size(), 1u);          // GET /inspect/queue as JSON
//   }
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "apps/backend/emulator/Server.h"
#include "net/HttpClient.h"

namespace BackendTest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    const auto name = "backend-test-" + std::to_string(seed()) + "-" + std::to_string(seed());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Blocking requests through the engine's HTTP client, for threads without a frame loop.
inline Engine::Net::HttpResponse Fetch(Engine::Net::HttpClient& client, Engine::Net::HttpRequest request) {
  auto done = std::make_shared<std::promise<Engine::Net::HttpResponse>>();
  auto answer = done->get_future();
  request.onComplete = [done](const Engine::Net::HttpResponse& response) { done->set_value(response); };
  if (request.stallTimeout.count() == 0) request.stallTimeout = std::chrono::seconds(30);
  auto transfer = client.Send(std::move(request));
  return answer.get();
}

class RunningBackend {
 public:
  // `dbFile` empty: a file in this object's temporary folder.
  explicit RunningBackend(Backend::ServerOptions options) {
    if (options.dbFile.empty()) options.dbFile = folder_.path() / "recording.sqlite";
    dbFile_ = options.dbFile;
    server_ = std::make_unique<Backend::Server>(std::move(options));
    server_->Start();
  }

  Backend::Server& server() { return *server_; }
  const std::filesystem::path& dbFile() const { return dbFile_; }
  const std::filesystem::path& folder() const { return folder_.path(); }
  std::string Url(const std::string& path) const { return server_->baseUrl() + path; }

  Engine::Net::HttpResponse Get(const std::string& path, std::vector<Engine::Net::HttpHeader> headers = {}) {
    Engine::Net::HttpRequest request;
    request.url = Url(path);
    request.headers = std::move(headers);
    request.followRedirects = false;
    return Fetch(client_, std::move(request));
  }
  Engine::Net::HttpResponse Post(const std::string& path, std::string body) {
    Engine::Net::HttpRequest request;
    request.method = Engine::Net::HttpMethod::Post;
    request.url = Url(path);
    request.body = std::move(body);
    request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    return Fetch(client_, std::move(request));
  }
  // GET /inspect/<table> as JSON ("impressions", "events", "clicks", "queue").
  nlohmann::json Inspect(const std::string& table) {
    const auto response = Get("/inspect/" + table);
    EXPECT_EQ(response.statusCode, 200) << response.body;
    return nlohmann::json::parse(response.body, nullptr, false);
  }
  // DELETE /inspect/<table>; true on 200.
  bool Clear(const std::string& table) {
    httplib::Client client("127.0.0.1", server_->port());
    const auto result = client.Delete(("/inspect/" + table).c_str());
    return result && result->status == 200;
  }

 private:
  TempFolder folder_;  // outlives the server, which writes into it
  std::filesystem::path dbFile_;
  std::unique_ptr<Backend::Server> server_;
  Engine::Net::HttpClient client_;
};

class BackendFixture : public ::testing::Test {
 protected:
  // The data folder served; the packaged sample data unless overridden.
  virtual std::filesystem::path DataDir() const {
#ifdef COPTER_BACKEND_DATA_DIR
    return COPTER_BACKEND_DATA_DIR;
#else
    return {};
#endif
  }
  // Last changes to the options before the server starts.
  virtual void Configure(Backend::ServerOptions&) const {}

  void SetUp() override {
    Backend::ServerOptions options;
    options.dataDir = DataDir();
    Configure(options);
    backend_ = std::make_unique<RunningBackend>(std::move(options));
  }
  void TearDown() override { backend_.reset(); }

  RunningBackend& backend() { return *backend_; }
  std::string Url(const std::string& path) const { return backend_->Url(path); }
  Engine::Net::HttpResponse Get(const std::string& path, std::vector<Engine::Net::HttpHeader> headers = {}) {
    return backend_->Get(path, std::move(headers));
  }
  Engine::Net::HttpResponse Post(const std::string& path, std::string body) { return backend_->Post(path, std::move(body)); }
  nlohmann::json Inspect(const std::string& table) { return backend_->Inspect(table); }
  bool Clear(const std::string& table) { return backend_->Clear(table); }

 private:
  std::unique_ptr<RunningBackend> backend_;
};

}  // namespace BackendTest
