// posix_spawn with both output streams on one pipe, read through poll.
#include "SoakChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace AdsTest {

SoakChild::SoakChild(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::array<int, 2> fds{-1, -1};
  // Both ends close on exec in the child; the copies made by dup2 lack that flag, so only its
  // stdout and stderr hold the pipe open.
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  const std::string path = program.string();
  std::vector<std::string> strings{path};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers go into `strings`, which has to be complete by now: growing it later could move
  // the texts.
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const int spawned = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's copy of the write end has to go, or the pipe would never report its end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    // A throwing constructor gets no destructor call, so the read end is closed here by hand.
    pid_ = -1;
    throw std::runtime_error("could not start " + path);
  }
  fd_ = fds[0];
}

SoakChild::~SoakChild() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    Reap();
  }
  if (fd_ >= 0) ::close(fd_);
}

// False means the pipe has ended or failed; true only means it is still open, perhaps with nothing
// read.
bool SoakChild::ReadSome(TimePoint deadline) {
  if (fd_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  pollfd fd{fd_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, static_cast<int>(std::max<long long>(left, 0)));
  if (ready <= 0) return true;  // nothing yet (or interrupted)
  std::array<char, 8192> buffer{};
  const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
  if (got > 0) {
    output_.append(buffer.data(), static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && errno == EINTR) return true;
  ::close(fd_);
  // Marks the end of output; Wait tells by it whether the child closed its output or was still
  // holding the pipe.
  fd_ = -1;
  return false;
}

bool SoakChild::WaitForLine(std::string_view prefix, TimePoint deadline) {
  // Start of the first line not yet examined; an unfinished line is looked at again once more
  // arrives. Output from before the call counts too.
  std::size_t scanned = 0;
  while (true) {
    for (auto end = output_.find('\n', scanned); end != std::string::npos; end = output_.find('\n', scanned)) {
      if (std::string_view(output_).substr(scanned, end - scanned).starts_with(prefix)) return true;
      scanned = end + 1;
    }
    if (std::chrono::steady_clock::now() >= deadline || !ReadSome(deadline)) return false;
  }
}

void SoakChild::ReadUntil(TimePoint deadline) {
  while (std::chrono::steady_clock::now() < deadline && ReadSome(deadline)) {
  }
}

void SoakChild::Kill() {
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
  // The pipe ends once the killed child is gone; ten seconds at most, whatever happens.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadSome(limit) && std::chrono::steady_clock::now() < limit) {
  }
  Reap();
}

// Gives the exit code, or -1 for a child ended by a signal or still holding the pipe at the
// deadline.
int SoakChild::Wait(TimePoint deadline) {
  while (std::chrono::steady_clock::now() < deadline && ReadSome(deadline)) {
  }
  if (fd_ >= 0) {  // still writing at the deadline
    Kill();
    return -1;
  }
  Reap();
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void SoakChild::Reap() {
  if (pid_ <= 0 || reaped_) return;
  while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  // From here the system may reuse the pid, so Kill and the destructor check this flag before
  // signalling.
  reaped_ = true;
}

// Text after the last newline is left out: a finished line followed by half of another gives one
// entry.
std::vector<std::string> SoakChild::Lines() const {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (auto end = output_.find('\n'); end != std::string::npos; end = output_.find('\n', begin)) {
    lines.emplace_back(output_.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

}  // namespace AdsTest
