// Runs a program as a child process with a chosen environment and collects its standard output,
// standard error and exit status. A child still running at the deadline is killed, so that a
// program that never ends fails its test instead of hanging the suite.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace CopterAppTest {

struct ChildResult {
  int exitCode = -1;      // -1 when killed or ended by a signal
  bool timedOut = false;  // killed at the deadline
  std::string out;
  std::string err;
};

// `environment` holds "NAME=value" entries and is the child's whole environment.
ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, std::chrono::seconds deadline);

}  // namespace CopterAppTest
