// The main-thread queue and the named-thread runners.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "kit/core/Exceptions.h"
#include "kit/core/utility/ThreadUtility.h"

namespace {

using Tamrel::Utility::ThreadUtility;
using ::testing::ElementsAre;

// Checks how callbacks move from worker threads to the main thread, and what the named-thread
// runners log. A call made on the main thread runs at once, while calls from other threads wait in
// a queue until InvokeAwaitingCallbacks is called. The queue and its record of ever having been
// dispatched outlive a single test, so the order of the tests matters for the first one. The
// runner tests join the returned thread before they read the log or the callback flag.
constexpr const char* kNeverDispatched =
    "The main thread dispatcher method was never called. Make sure that the method "
    "ThreadUtility.InvokeAwaitingCallbacks is invoked, or that ComponentHost service is installed for Engine.";

class ThreadUtilityFixture : public ::testing::Test {
 protected:
  // Makes the thread that runs the test the main thread, so direct calls below run inline and
  // calls from other threads are queued.
  void SetUp() override { ThreadUtility::SetMainThreadId(); }
  ::Engine::ScopedLogCapture engineLog;
};

// Must run before any test of this process dispatches the queue.
TEST_F(ThreadUtilityFixture, MainThreadCallRunsAtOnceAndWarnsUntilTheQueueIsDispatched) {
  int ran = 0;
  ThreadUtility::ExecuteOnMainThread([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_THAT(engineLog->Messages(::Engine::LogType::Warning), ElementsAre(kNeverDispatched));

  ThreadUtility::InvokeAwaitingCallbacks();
  engineLog->Clear();
  ThreadUtility::ExecuteOnMainThread([&] { ++ran; });
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(engineLog->Messages(::Engine::LogType::Warning).empty());
  // An empty function must be accepted on the inline path too; the test passes if nothing is
  // thrown.
  ThreadUtility::ExecuteOnMainThread({});
}

TEST_F(ThreadUtilityFixture, WorkFromManyThreadsRunsOnTheMainThreadInQueuedOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::pair<int, int>> ran;  // touched on the main thread only
  std::atomic<int> offMain{0};
  {
    // Leaving this scope joins the producers, because a jthread joins in its destructor. All 800
    // callbacks are therefore queued before the checks below.
    std::vector<std::jthread> producers;
    for (int t = 0; t < kThreads; ++t) {
      producers.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          // t and i are captured by value because the callback runs after both loops have ended;
          // ran and offMain outlive the dispatch and can be references.
          ThreadUtility::ExecuteOnMainThread([&, t, i] {
            if (!ThreadUtility::IsMainThread()) ++offMain;
            ran.emplace_back(t, i);
          });
        }
      });
    }
  }
  EXPECT_TRUE(ran.empty()) << "nothing runs before the queue is dispatched";
  ThreadUtility::InvokeAwaitingCallbacks();
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(offMain.load(), 0);
  // Order is promised per producer, not between producers: (0,0), (1,0), (0,1) passes, while (0,1)
  // before (0,0) fails.
  std::vector<int> next(kThreads, 0);
  for (const auto& [t, i] : ran) EXPECT_EQ(i, next[t]++) << "thread " << t;
  // A second dispatch must find the queue empty, so no callback runs twice.
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(ThreadUtilityFixture, AThrowingCallbackEndsTheRunAndTheRestWaitForTheNext) {
  std::vector<std::string> ran;
  // Queued from a worker because the main thread would run the callbacks inline, and joined so
  // that all three are waiting before the dispatch.
  std::jthread([&] {
    ThreadUtility::ExecuteOnMainThread([&] { ran.push_back("a"); });
    ThreadUtility::ExecuteOnMainThread([] { throw std::runtime_error("b failed"); });
    ThreadUtility::ExecuteOnMainThread([&] { ran.push_back("c"); });
  }).join();
  // The exception reaches the caller of the dispatch. The throwing callback is used up and "c"
  // stays queued, so it later runs ahead of "d".
  EXPECT_THROW(ThreadUtility::InvokeAwaitingCallbacks(), std::runtime_error);
  EXPECT_THAT(ran, ElementsAre("a"));
  std::jthread([&] { ThreadUtility::ExecuteOnMainThread([&] { ran.push_back("d"); }); }).join();
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_THAT(ran, ElementsAre("a", "c", "d"));
}

TEST_F(ThreadUtilityFixture, NamedThreadRunnerLogsStartAndOutcome) {
  struct Case {
    std::function<void()> target;
    const char* result;
    const char* error;  // empty when none
  };
  const Case cases[] = {
      {[] {}, "Success", ""},
      {[] { throw std::runtime_error("boom"); }, "Unexpected error", "Exception while executing thread:\nstd::runtime_error: boom"},
      {[] { throw Tamrel::ThreadAbortException(); }, "Aborted", "Thread aborted while executing Work"},
      {[] {
         try {
           throw Tamrel::ThreadAbortException();
         } catch (...) {
           // The outer exception is a runtime_error that carries the abort inside it. Judged by
           // its outer type alone it would be logged as "Unexpected error".
           std::throw_with_nested(std::runtime_error("wrapped"));
         }
       },
       "Aborted with nested exception", "Thread aborted with nested exception while executing Work"},
  };
  for (const auto& c : cases) {
    engineLog->Clear();
    std::atomic<bool> calledBack{false};
    // The completion callback is expected after every outcome, failures included. Joining first
    // ensures that the flag and the log are final when they are read.
    ThreadUtility::RunMethodInThread("Work", c.target, [&] { calledBack = true; }).join();
    EXPECT_TRUE(calledBack) << c.result;
    EXPECT_THAT(engineLog->Messages(::Engine::LogType::Log),
                ElementsAre("[Thread / Work] Started", std::string("[Thread / Work] Result: ") + c.result));
    if (*c.error) {
      EXPECT_THAT(engineLog->Messages(::Engine::LogType::Error), ElementsAre(c.error));
    } else {
      EXPECT_TRUE(engineLog->Messages(::Engine::LogType::Error).empty());
    }
  }
}

TEST_F(ThreadUtilityFixture, NamedThreadRunnerWithoutTargetOnlyLogsAnError) {
  bool calledBack = false;
  // Even without a target a joinable thread comes back, so callers can join it without a check.
  // Neither the start line nor the callback follows.
  ThreadUtility::RunMethodInThread("Nothing", {}, [&] { calledBack = true; }).join();
  EXPECT_FALSE(calledBack);
  EXPECT_THAT(engineLog->Messages(::Engine::LogType::Error), ElementsAre("Target method passed to the thread is null"));
  EXPECT_TRUE(engineLog->Messages(::Engine::LogType::Log).empty());
}

TEST_F(ThreadUtilityFixture, AsyncRunnerReportsACancelledTaskWithoutAnError) {
  std::atomic<bool> calledBack{false};
  // The task itself carries the cancellation, so the runner has to look at the task's outcome; the
  // function that makes the task returns normally.
  ThreadUtility::RunMethodInThreadAsync(
      "Fetch", [] { return ::Engine::Task<void>::FromException(std::make_exception_ptr(::Engine::TaskCanceledException())); },
      [&] { calledBack = true; })
      .join();
  EXPECT_TRUE(calledBack);
  EXPECT_THAT(engineLog->Messages(::Engine::LogType::Log),
              ElementsAre("[Thread / Fetch] Started", "[Thread / Fetch] Result: Async task cancelled."));
  EXPECT_TRUE(engineLog->Messages(::Engine::LogType::Error).empty());
}

}  // namespace
