// The server emulator as a program: backend --port N --data DIR [--db FILE] [--faults FILE].
// Prints "backend: listening on URL" as its first line and serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/Server.h"

namespace {

// Goes to standard error after a bad argument and to standard output for --help.
constexpr const char* Usage =
    "usage: backend --port N --data DIR [--db FILE] [--faults FILE]\n"
    "  --port N       port on 127.0.0.1 (0: a free one)\n"
    "  --data DIR     data folder: catalog.json, remote-config/, content/\n"
    "  --db FILE      recording database (default: copter-backend/recording.sqlite in the temporary folder)\n"
    "  --faults FILE  faults to inject from the start (JSON)\n";

// When help is set, the options may be incomplete, because Parse returns before it checks the
// required ones. Test help before using them.
struct Arguments {
  Backend::ServerOptions options;
  bool help = false;
};

// Accepts digits only, since stoi by itself would also take leading spaces, a sign or trailing
// text. The limit of five characters keeps the number within int, so stoi cannot throw; 65536 gets
// that far and is refused by the range test.
std::optional<int> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int port = std::stoi(text);
  return port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// Nothing, after printing why, when the arguments are unusable.
std::optional<Arguments> Parse(const std::vector<std::string>& args) {
  Arguments parsed;
  bool havePort = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // Help wins over missing required options, but not over an error in an earlier argument.
    if (name == "--help" || name == "-h") {
      parsed.help = true;
      return parsed;
    }
    if (name != "--port" && name != "--data" && name != "--db" && name != "--faults") {
      std::cerr << "backend: unknown argument: " << name << "\n" << Usage;
      return std::nullopt;
    }
    // An empty value counts as missing. The value is otherwise not inspected, so in "--data --db"
    // the folder is named "--db".
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      std::cerr << "backend: " << name << " needs a value\n" << Usage;
      return std::nullopt;
    }
    // Steps over the value, so that the loop's own increment lands on the next name. A repeated
    // option overwrites the earlier value.
    const std::string& value = args[++i];
    if (name == "--port") {
      const auto port = ParsePort(value);
      if (!port) {
        std::cerr << "backend: not a port: " << value << "\n" << Usage;
        return std::nullopt;
      }
      parsed.options.port = *port;
      // Kept as a separate flag because 0 is a valid port and cannot stand for "not given".
      havePort = true;
    } else if (name == "--data") {
      parsed.options.dataDir = value;
    } else if (name == "--db") {
      parsed.options.dbFile = value;
    } else {
      parsed.options.faultsFile = value;
    }
  }
  if (!havePort || parsed.options.dataDir.empty()) {
    std::cerr << "backend: --port and --data are required\n" << Usage;
    return std::nullopt;
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = Parse(std::vector<std::string>(argv + 1, argv + argc));
  // Parse has already printed the reason. Exit code 2 means unusable arguments, and 1 a server
  // error.
  if (!arguments) return 2;
  if (arguments->help) {
    std::cout << Usage;
    return 0;
  }
  // Blocked before any thread starts, so that every worker inherits the mask and the signals
  // reach sigwait() below.
  sigset_t signals;
  // The set is uninitialised until this call, so it must precede the two additions.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    Backend::Server server(arguments->options);
    server.Start();
    // Printed only once Start has returned. std::endl flushes, so a program reading this output
    // through a pipe gets the line at once.
    std::cout << "backend: listening on " << server.baseUrl() << std::endl;
    int received = 0;
    // Holds the main thread here until one of the two signals arrives. Both lead to the same
    // orderly stop, so the number received is not looked at.
    sigwait(&signals, &received);
    server.Stop();
  } catch (const Backend::ServerError& error) {
    std::cerr << "backend: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
