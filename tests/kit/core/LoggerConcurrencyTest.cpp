// Threads write through the logger while the main thread keeps changing its outputs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "LoggerTestSupport.h"

namespace LoggerTest {
namespace {

// Four threads log through one logger while the main thread adds and removes a second
// configuration 300 times. A steady recorder stays attached throughout, and its lines are checked
// for torn or mixed text once the writers have been joined.
TEST(LoggerConcurrencyTest, OutputsChangeWhileOtherThreadsLog) {
  Logger logger(NoLoaders());
  auto steady = std::make_shared<RecordingOutput>();
  auto steadyConfig = MakeConfig(steady, Severity::Warning);
  // Outputs are shared by type name, so the two recorders need different names to stay separate.
  steadyConfig->outputType = RecorderType(steady, "Tests.Steady");
  logger.AddConfig(steadyConfig);

  std::atomic<bool> stop{false};
  // Declared after the logger and the flag, so that the threads are joined before either is
  // destroyed.
  std::vector<std::jthread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&] {
      while (!stop.load()) {
        logger.Log("worker message", 0, Severity::Warning, CallSite::Explicit("Game", "Worker", "Run"));
        logger.LogFormat(MessageArgs::Of("{0} formatted", 1), 0, Severity::Warning);
      }
    });
  }
  auto changing = std::make_shared<RecordingOutput>();
  for (int i = 0; i < 300; ++i) {
    auto config = MakeConfig(changing, DefaultSeverityMask, std::vector<CategoryConfig>{{"Game.Worker", Severity::Warning}});
    config->outputType = RecorderType(changing, "Tests.Changing");
    logger.AddConfig(config);
    std::this_thread::yield();
    logger.RemoveConfig(config);
  }
  stop = true;
  // Destroying a jthread joins it. The flag must be set first, because the loops watch nothing
  // else and the join would never return.
  writers.clear();

  EXPECT_GT(steady->Count(), 0u);
  for (const auto& line : steady->Lines()) {
    ASSERT_TRUE(line.text == "worker message" || line.text == "1 formatted") << line.text;
  }
  // The steady config switches the built-in output off, so it alone is left.
  EXPECT_EQ(logger.OutputConfigurations().size(), 1u);
}

}  // namespace
}  // namespace LoggerTest
