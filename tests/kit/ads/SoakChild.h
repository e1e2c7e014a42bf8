// A program run as a child process for the soak test: its standard output and error collected
// through one pipe as it runs, so that it can be killed at any moment and what it had written
// before is still read. A child left running is killed and reaped with the object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace AdsTest {

class SoakChild {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Starts `program` with `args` and this process's environment; throws when it cannot.
  SoakChild(const std::filesystem::path& program, const std::vector<std::string>& args);
  ~SoakChild();
  SoakChild(const SoakChild&) = delete;
  SoakChild& operator=(const SoakChild&) = delete;

  // Reads output until a complete line starts with `prefix`, the output ends or `deadline`.
  bool WaitForLine(std::string_view prefix, TimePoint deadline);
  // Reads output until `deadline` (or until the output ends).
  void ReadUntil(TimePoint deadline);
  // SIGKILL; then reads what is left and reaps the child.
  void Kill();
  // Reads to the end of the output and reaps the child, killing it at `deadline`. The exit
  // status, or -1 when it was killed or ended by a signal.
  int Wait(TimePoint deadline);

  // The complete lines written so far (a line cut short by a kill is left out).
  std::vector<std::string> Lines() const;
  const std::string& output() const { return output_; }

 private:
  // Reads what is there, waiting until `deadline` at most; false once the output has ended.
  bool ReadSome(TimePoint deadline);
  void Reap();

  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string output_;
};

}  // namespace AdsTest
