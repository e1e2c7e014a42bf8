// Backend::Server: a local emulator of the publisher's servers (cross-promotion queue and events,
// impression collection, remote parameters, content, click redirects, probe) on loopback.
//
//   Backend::ServerOptions options;
//   options.dataDir = "assets/backend";
//   Backend::Server server(options);   // loads and checks the data folder
//   server.Start();                    // binds (port 0: a free one) and serves on worker threads
//   auto url = server.baseUrl() + "/api/queue";
//
// Every request is recorded in a SQLite file (see ServerOptions::dbFile) and can be read back
// under /inspect/...; faults can be injected per route through /faults. The destructor stops the
// server and joins every thread it started.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "ServerError.h"

namespace Backend {

struct ServerOptions {
  int port = 0;  // 0: a free port
  std::string host = "127.0.0.1";
  std::filesystem::path dataDir;  // catalog.json, remote-config/, content/
  // Recording database. Empty: "copter-backend/recording.sqlite" in the system's temporary
  // folder, shared by every emulator started that way.
  std::filesystem::path dbFile;
  std::filesystem::path faultsFile;    // optional: faults at start
  std::size_t maxBodyBytes = 1 << 20;  // request body limit (413 above it)
  std::size_t maxRowsPerTable = 100000;
  int threads = 8;
};

class Server {
 public:
  // Loads the catalog, the remote parameter maps and the faults file and opens the recording
  // database; throws ServerError naming the fault when any of them is unusable.
  explicit Server(ServerOptions options);
  // Stops and joins every thread.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and serves; throws ServerError if it cannot bind or was started before.
  void Start();
  // Ends stalled and delayed answers, stops serving and joins the workers. Idempotent.
  void Stop();
  int port() const;
  std::string baseUrl() const;  // "http://127.0.0.1:PORT"

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The recording database used when ServerOptions::dbFile is empty.
std::filesystem::path DefaultDbFile();

}  // namespace Backend
