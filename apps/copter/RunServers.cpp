// Starting the servers of one run.
#include "RunServers.h"

#include <stdexcept>

#include "apps/backend/emulator/Server.h"

namespace CopterApp {

using Vantorq::HyperCasual::KitServers;

// The checks run in order, so a choice that sets both `none` and a URL reaches no server.
RunServers::RunServers(const ServerChoice& choice, const std::filesystem::path& dataDir,
                       const std::filesystem::path& recordingFile) {
  if (choice.none) {
    servers_ = KitServers::Unreachable();
    return;
  }
  if (!choice.serversUrl.empty()) {
    servers_ = KitServers::At(choice.serversUrl);
    // An empty result is how a rejected URL shows itself here.
    if (servers_.empty()) throw std::runtime_error("not an http or https URL: " + choice.serversUrl);
    return;
  }
  Backend::ServerOptions options;
  options.dataDir = dataDir;
  options.dbFile = recordingFile;
  emulator_ = std::make_unique<Backend::Server>(std::move(options));
  emulator_->Start();
  // Read only after Start, as the emulator runs on a free port.
  servers_ = KitServers::At(emulator_->baseUrl());
}

// Defined here, where Backend::Server is complete, because the header only declares it and
// unique_ptr needs the whole type to delete it.
RunServers::~RunServers() = default;

std::string RunServers::Describe() const {
  if (emulator_) return "server emulator at " + servers_.baseUrl;
  if (servers_.baseUrl == KitServers::Unreachable().baseUrl) return "no servers (every request fails)";
  return "servers at " + servers_.baseUrl;
}

}  // namespace CopterApp
