// The `backend` program: its first line names the URL, it serves, and SIGTERM stops it cleanly.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestData.h"

// Runs the real program as a child process and checks its first output line, its exit codes and
// its reaction to SIGTERM. `Child` spawns it with this process's environment and owns both the
// process id and the read end of the output pipe. A test ends a child at most once, with `Wait()`
// or `SignalAndWait()`, since either one reaps it and clears the id. A child still running when
// its object goes away is killed.
extern char** environ;

namespace {

// A child process with its standard output on a pipe.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Comes before `argv` is built, because inserting moves the strings that `argv` points into.
    args.insert(args.begin(), BACKEND_EXECUTABLE);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, BACKEND_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end left open, the pipe would never report end of file after the
    // child exits, and `FirstLine()` would sit out its timeout.
    close(fds[1]);
    out_ = fds[0];
    // Keeps the destructor from signalling a process that was never started.
    if (spawned != 0) pid_ = -1;
  }
  ~Child() {
    // The test matters because kill() with -1 addresses every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The first line of output; empty when none came within the bound.
  std::string FirstLine() {
    std::string line;
    char c = 0;
    // The 20 seconds apply to each byte, not to the whole line. Output that ends without a newline
    // is returned as far as it came.
    pollfd fd{out_, POLLIN, 0};
    while (poll(&fd, 1, 20000) > 0 && read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Exit status after `signal`, or -1 when it did not exit normally.
  int SignalAndWait(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the id may be given to another process, so the destructor must not use it.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(Executable, AnnouncesServesAndStopsOnSigterm) {
  BackendTest::TempFolder folder;
  // Port 0 lets the system pick a free port, which the test then learns from the announced line.
  Child child({"--port", "0", "--data", BackendTest::TestDataDir().string(), "--db", (folder.path() / "r.sqlite").string()});
  const std::string line = child.FirstLine();
  const std::string prefix = "backend: listening on http://127.0.0.1:";
  // rfind() from position 0 can match only at the start, so this is a prefix test; it also guards
  // the stoi() below.
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const int port = std::stoi(line.substr(prefix.size()));
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  const auto impression = client.Post("/send-data/ironsource/v1", R"({"app_id": "a", "event_timestamp": "1"})", "application/json");
  ASSERT_TRUE(impression);
  EXPECT_EQ(impression->status, 200);
  client.stop();
  EXPECT_EQ(child.SignalAndWait(SIGTERM), 0);
}

TEST(Executable, BadArgumentsExitWithTwo) {
  // Each list lacks a required option or value, or holds a bad one: 70000 is above the highest
  // port, 65535, and "--port 0" comes without "--data".
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--port"}, {"--port", "x", "--data", "d"}, {"--port", "70000", "--data", "d"}, {"--data", "d"}, {"--port", "0"}, {"--bogus"}}) {
    Child child(args);
    EXPECT_EQ(child.Wait(), 2) << ::testing::PrintToString(args);
  }
  Child help({"--help"});
  EXPECT_EQ(help.FirstLine().rfind("usage: backend", 0), 0u);
  EXPECT_EQ(help.Wait(), 0);
}

}  // namespace
