// The stand-ins' call log: the line format, the file beside the memory copy, appends from
// several threads, text that is not UTF-8, a file that cannot be written, and the log of the
// running engine.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "EngineTestSupport.h"
#include "engine/log/Debug.h"
#include "sdks/SdkCallLog.h"

namespace {

// Exercises a call log that keeps the same calls twice, in memory and as JSON lines in a file.
// Most tests append through a log they build themselves, then compare the two copies: Lines reads
// the file while the log is still open, FromLine turns a line back into a call, and Calls returns
// the memory copy. Tests that count lines use a temporary folder of their own, so counts start at
// zero. The last test takes its log from Current instead, which changes with the running
// Engine::Runtime.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Typical use: a stand-in appends what it was called with; tests read it back from memory,
// and the file holds the same calls, one JSON object per line.
TEST(SdkCallLog, FileLinesMatchTheCallsKeptInMemory) {
  EngineTest::TempFolder folder;
  Engine::SdkCallLog log(folder.path() / "data" / "sdk-calls.jsonl");
  log.Append("analytics", "logEvent", {{"name", "level_start"}, {"parameters", {{"level", 3}}}});
  log.Append("social", "activateApp");
  log.Append("analytics", "setConsent", {{"granted", true}});

  // The log is still alive here, so the counts match only if a line can be read from the file once
  // Append has returned, not first when the log is destroyed.
  const auto lines = Lines(log.file());
  const auto calls = log.Calls();
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(calls.size(), 3u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto read = Engine::SdkCallLog::FromLine(lines[i]);
    EXPECT_EQ(read.sdk, calls[i].sdk);
    EXPECT_EQ(read.call, calls[i].call);
    EXPECT_EQ(read.args, calls[i].args);
    EXPECT_GT(read.time, 0.0);
  }
  // The time differs on each run, so the comparison stops just before that key. It also pins the
  // key order and that a call appended without arguments is written with {} rather than null.
  EXPECT_EQ(lines[1].substr(0, lines[1].find(",\"time\"")), R"({"sdk":"social","call":"activateApp","args":{})");
  EXPECT_EQ(log.Calls("analytics").size(), 2u);
  EXPECT_EQ(log.Calls("analytics", "setConsent").at(0).args.dump(), R"({"granted":true})");
}

TEST(SdkCallLog, AppendsFromSeveralThreadsEachBecomeOneWholeLine) {
  EngineTest::TempFolder folder;
  Engine::SdkCallLog log(folder.path() / "sdk-calls.jsonl");
  constexpr int kThreads = 6;
  constexpr int kCalls = 200;
  {
    // A jthread joins in its destructor, so leaving this block waits for all 6 * 200 = 1200
    // appends. The file is read only after that.
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&log, t] {
        for (int i = 0; i < kCalls; ++i) log.Append("mediation", "impression", {{"thread", t}, {"index", i}, {"pad", std::string(64, 'x')}});
      });
    }
  }
  const auto lines = Lines(log.file());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kCalls));
  // Holds the index expected next from each thread. Lines of different threads may mix freely, but
  // after thread 2 has shown 0 and 1, its next line must carry 2; with the total of 1200 this also
  // rules out lost and repeated calls.
  std::vector<int> next(kThreads, 0);
  for (const auto& line : lines) {
    const auto call = Engine::SdkCallLog::FromLine(line);
    const int thread = call.args.at("thread").get<int>();
    // Each thread's calls keep their order.
    EXPECT_EQ(call.args.at("index").get<int>(), next[static_cast<std::size_t>(thread)]++);
  }
  EXPECT_EQ(log.Calls().size(), lines.size());
}

TEST(SdkCallLog, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  EngineTest::TempFolder folder;
  Engine::SdkCallLog log(folder.path() / "sdk-calls.jsonl");
  log.Append("analytics", "logEvent", {{"name", std::string("bad\xff\xfe name")}});
  // The line break must be escaped inside the JSON text. Written raw it would split the record,
  // and the file would have three lines instead of two.
  log.Append("analytics", "logEvent", {{"name", "line\nbreak"}});
  const auto lines = Lines(log.file());
  ASSERT_EQ(lines.size(), 2u);
  // Each invalid byte becomes its own U+FFFD, which is EF BF BD in UTF-8, so the two bytes FF FE
  // give two replacement characters.
  EXPECT_EQ(Engine::SdkCallLog::FromLine(lines[0]).args.at("name"), "bad\xEF\xBF\xBD\xEF\xBF\xBD name");
  EXPECT_EQ(Engine::SdkCallLog::FromLine(lines[1]).args.at("name"), "line\nbreak");
}

TEST(SdkCallLog, AFileThatCannotBeWrittenLeavesTheCallsInMemory) {
  EngineTest::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "sdk-calls.jsonl");  // a folder where the file should be
  // Capturing starts before the log is built, so a warning from the constructor would count too.
  // Two appends must still give one warning in total, not one per call.
  Engine::ScopedLogCapture capture;
  Engine::SdkCallLog log(folder.path() / "sdk-calls.jsonl");
  log.Append("social", "init");
  log.Append("social", "activateApp");
  EXPECT_EQ(log.Calls().size(), 2u);
  EXPECT_EQ(capture->Messages(Engine::LogType::Warning).size(), 1u);
}

TEST(SdkCallLog, MemoryKeepsTheNewestCallsUpToItsLimit) {
  Engine::SdkCallLog log{std::filesystem::path()};
  // Five calls more than fit: indexes 0 to 4 are dropped, so the oldest one left is 5 and the
  // newest is total - 1.
  const int total = static_cast<int>(Engine::SdkCallLog::MemoryLimit) + 5;
  for (int i = 0; i < total; ++i) log.Append("ads", "impression", {{"index", i}});
  const auto calls = log.Calls();
  ASSERT_EQ(calls.size(), Engine::SdkCallLog::MemoryLimit);
  EXPECT_EQ(calls.front().args.at("index"), 5);
  EXPECT_EQ(calls.back().args.at("index"), total - 1);
}

TEST(SdkCallLog, CurrentFollowsTheRunningEngineAndIsSharedWithOtherThreads) {
  EngineTest::TempFolder first;
  EngineTest::TempFolder second;
  // Declared outside the block so the first log outlives its runtime. If it were freed, the second
  // log could get the same address and the inequality check below would prove nothing.
  std::shared_ptr<Engine::SdkCallLog> firstLog;
  {
    Engine::Runtime runtime(EngineTest::TestOptions(first.path()));
    firstLog = Engine::SdkCallLog::Current();
    EXPECT_EQ(firstLog->file(), first.path() / "persistent" / "sdk-calls.jsonl");
    EXPECT_EQ(Engine::SdkCallLog::Current(), firstLog);
    std::shared_ptr<Engine::SdkCallLog> seenByWorker;
    // The immediate join makes it safe to read seenByWorker afterwards without a lock. The single
    // line in the file is then the worker's own call.
    std::thread([&seenByWorker] {
      seenByWorker = Engine::SdkCallLog::Current();
      seenByWorker->Append("attribution", "start");
    }).join();
    EXPECT_EQ(seenByWorker, firstLog);
    EXPECT_EQ(Lines(firstLog->file()).size(), 1u);
  }
  Engine::Runtime runtime(EngineTest::TestOptions(second.path()));
  const auto secondLog = Engine::SdkCallLog::Current();
  EXPECT_NE(secondLog, firstLog);
  EXPECT_EQ(secondLog->file(), second.path() / "persistent" / "sdk-calls.jsonl");
  EXPECT_TRUE(secondLog->Calls().empty());
}

}  // namespace
