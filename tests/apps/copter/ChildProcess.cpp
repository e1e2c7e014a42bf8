// fork/exec with two pipes read through poll until both close or the deadline passes.
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace CopterAppTest {
namespace {

// Both ends of a pipe, closed with the object.
class Pipe {
 public:
  // O_CLOEXEC closes these descriptors in the child at execve. The copies that dup2 puts on
  // standard output and standard error do not inherit the flag and stay open.
  Pipe() {
    if (pipe2(fds_.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  // A copy would close the same descriptors a second time.
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  // Sets the descriptor to -1, so that the destructor skips an end that was closed earlier.
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  std::array<int, 2> fds_{-1, -1};
};

}  // namespace

// Forks, then gathers output in the parent until both pipes end. Failing to make a pipe or to fork
// throws, but a program that cannot be executed shows up as exit code 127.
ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, std::chrono::seconds deadline) {
  // Everything the child needs is prepared before fork: only async-signal-safe calls follow it.
  const std::string path = program.string();
  // The program's path becomes argv[0]. The pointers below point into these strings, so the vector
  // must not change after they are taken.
  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = environment;
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  Pipe out;
  Pipe err;
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out.write(), STDOUT_FILENO);
    ::dup2(err.write(), STDERR_FILENO);
    // Gives the child an empty standard input, so it cannot wait for or consume the test's own.
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // While the parent held a write end, its reads would never see end of file and the loop would
  // run to the deadline.
  out.CloseWrite();
  err.CloseWrite();

  ChildResult result;
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::array<pollfd, 2> fds{pollfd{out.read(), POLLIN, 0}, pollfd{err.read(), POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Whole milliseconds are counted, so a remainder below one already ends the wait.
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    // An interrupted poll starts over with the time left computed anew, so interruptions do not
    // extend the deadline.
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, a hang-up included; output still in the pipe is read first, and
      // then read returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        // poll ignores negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;  // closed (or failed): the pipe object closes it
        --open;
      }
    }
  }
  int status = 0;
  // Collects the ended child, so that it does not stay behind as a zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace CopterAppTest
