// The servers of one run of the game: the in-process server emulator on a free loopback port
// (the default), real servers named on the command line, or none at all.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kit/facade/KitServers.h"

namespace Backend {
class Server;
}

namespace CopterApp {

struct ServerChoice {
  std::string serversUrl;  // real servers' base; empty: the emulator
  bool none = false;       // no servers: every request fails as without network
};

class RunServers {
 public:
  // Starts the emulator over `dataDir` (catalog, remote parameters, content), recording into
  // `recordingFile`, unless the choice names real servers or none. Throws std::runtime_error
  // with a message for the player when the emulator cannot start.
  RunServers(const ServerChoice& choice, const std::filesystem::path& dataDir,
             const std::filesystem::path& recordingFile);
  ~RunServers();
  RunServers(const RunServers&) = delete;
  RunServers& operator=(const RunServers&) = delete;

  const Vantorq::HyperCasual::KitServers& servers() const { return servers_; }
  // One line for the run's output: where the kit's requests go.
  std::string Describe() const;

 private:
  std::unique_ptr<Backend::Server> emulator_;
  Vantorq::HyperCasual::KitServers servers_;
};

}  // namespace CopterApp
