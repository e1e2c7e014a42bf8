// The program's one console writer: report lines and engine log lines written from several
// threads reach standard output as whole lines, never broken into one another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/log/Debug.h"

namespace {

// Sends standard output into a file for the lifetime of the object.
class StdoutToFile {
 public:
  // Flushes first, so text buffered earlier still goes to the real output. Replacing the
  // descriptor itself redirects every way of writing to standard output, and the file stays open
  // through it after fclose.
  explicit StdoutToFile(const std::filesystem::path& file) {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    std::FILE* target = std::fopen(file.c_str(), "w");
    ::dup2(::fileno(target), STDOUT_FILENO);
    std::fclose(target);
  }
  // Flushes before switching back; otherwise buffered text would miss the file and appear on the
  // real output.
  ~StdoutToFile() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  StdoutToFile(const StdoutToFile&) = delete;
  StdoutToFile& operator=(const StdoutToFile&) = delete;

 private:
  int saved_ = -1;
};

// Call it after the redirection has ended, when the buffered text has reached the file.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A long line (longer than a stream buffer) that says who wrote it and which one it is.
std::string Payload(const std::string& who, int index) {
  // The letter follows from the index: 3 gives 5000 times d, and 27 would give b again. A line
  // therefore tells what its own content must be.
  return who + " " + std::to_string(index) + " " + std::string(5000, static_cast<char>('a' + index % 26));
}

TEST(Console, ReportAndLogLinesFromManyThreadsStayWhole) {
  EngineTest::TempFolder folder;
  const auto file = folder.path() / "out.txt";
  constexpr int kThreads = 4;
  constexpr int kLines = 25;
  {
    StdoutToFile redirect(file);
    // Declared after the redirection and so destroyed before it: the threads are joined while
    // standard output still leads to the file.
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
      // Takes t by value, since the loop changes it while the threads run.
      writers.emplace_back([t] {
        for (int i = 0; i < kLines; ++i) {
          if (t % 2 == 0)
            Engine::Console::WriteLine("report" + std::to_string(t) + " " + Payload("r", i));
          else
            Engine::Debug::LogWarning("log" + std::to_string(t) + " " + Payload("l", i));
        }
      });
    }
  }
  std::map<std::string, int> perWriter;
  for (const std::string& line : Lines(file)) {
    std::string rest = line;
    // Log lines start with this mark of 10 characters, report lines have none. "[warning] log1 l 3
    // ddd..." becomes "log1 l 3 ddd...", then the writer "log1" is cut off and "l 3 ddd..." stays.
    if (rest.rfind("[warning] ", 0) == 0) rest = rest.substr(10);
    const auto writer = rest.substr(0, rest.find(' '));
    rest = rest.substr(writer.size() + 1);
    // Searches from position 2, behind the one-letter name and its space, to find where the index
    // ends.
    const auto space = rest.find(' ', 2);
    ASSERT_NE(space, std::string::npos) << line.substr(0, 40);
    const int index = std::stoi(rest.substr(2, space - 2));
    // Rebuilds the line from its letter and index; a piece lost or mixed in from another thread
    // makes the two differ.
    EXPECT_EQ(rest, Payload(rest.substr(0, 1), index)) << "broken line from " << writer;
    ++perWriter[writer];
  }
  for (int t = 0; t < kThreads; ++t) {
    const std::string writer = (t % 2 == 0 ? "report" : "log") + std::to_string(t);
    // Whole lines alone are not enough: the count shows that none was lost or written twice.
    EXPECT_EQ(perWriter[writer], kLines) << writer;
  }
}

TEST(Console, LogKeepsOnlyMessagesFromTheChosenMinimum) {
  EngineTest::TempFolder folder;
  const auto file = folder.path() / "out.txt";
  {
    StdoutToFile redirect(file);
    Engine::Debug::SetConsoleMinimum(Engine::LogType::Warning);
    Engine::Debug::Log("quiet");
    Engine::Debug::LogWarning("careful");
    Engine::Debug::LogError("broken");
    // The minimum is shared by the whole process, so this also keeps later tests from running with
    // Warning.
    Engine::Debug::SetConsoleMinimum(Engine::LogType::Log);
    Engine::Debug::Log("loud again");
  }
  // Comparing the full list shows that "quiet" was dropped for good and not written late, once the
  // minimum was lowered.
  EXPECT_EQ(Lines(file), (std::vector<std::string>{"[warning] careful", "[error] broken", "[info] loud again"}));
}

}  // namespace
