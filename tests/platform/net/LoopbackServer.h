// A real HTTP server on 127.0.0.1 and an ephemeral port, started per test, for the HTTP client
// and the download tests, with routes that misbehave as real servers do: stalling, dropping the
// connection half-way, sending without end. Handlers that hold a response back wait on Hold()
// until the server releases them at shutdown.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace NetTest {

class LoopbackServer {
 public:
  LoopbackServer() { server_.set_keep_alive_timeout(1); }
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }

  // Binds and starts serving; call after the routes are set.
  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server: no port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    Release();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  // A route that announces 2,000 bytes, sends half of them and then nothing until shutdown:
  // what a stalled server looks like to a client.
  void AddStallingRoute(const std::string& path) {
    server_.Get(path, [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(2000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0) {
          const std::string half(1000, 'x');
          sink.write(half.data(), half.size());
          return true;
        }
        Hold(std::chrono::seconds(20));
        return false;
      });
    });
  }

  // A route that announces 2,000 bytes, sends half of them and then drops the connection.
  void AddResettingRoute(const std::string& path) {
    server_.Get(path, [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(2000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;  // aborts the response: the server closes the connection
        const std::string half(1000, 'r');
        sink.write(half.data(), half.size());
        return true;
      });
    });
  }

  // A chunked route that never ends: 64 KiB chunks until the client goes or the server stops.
  void AddEndlessRoute(const std::string& path) {
    server_.Get(path, [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
        const std::string chunk(64 * 1024, 'e');
        return !Released() && sink.write(chunk.data(), chunk.size());
      });
    });
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Blocks a handler until Release() (or the server's shutdown); returns false once released.
  bool Hold(std::chrono::milliseconds atMost) {
    std::unique_lock lock(mutex_);
    return !released_.wait_for(lock, atMost, [this] { return isReleased_; });
  }
  bool Released() {
    std::lock_guard lock(mutex_);
    return isReleased_;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      isReleased_ = true;
    }
    released_.notify_all();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  bool isReleased_ = false;
};

// Waits, with a bound, until `condition` holds; `step` runs between checks (a frame, usually).
inline bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& step = {},
                    std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (step) step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace NetTest
