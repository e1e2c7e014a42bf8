// Tasks: completion, continuations on the main thread, errors, routines awaiting tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EngineTestSupport.h"

namespace {

using EngineTest::EngineFixture;

class Tasks : public EngineFixture {};

Engine::Task<int> AddLater(Engine::Task<int> a, int b) {
  const int value = co_await a;
  co_return value + b;
}

TEST_F(Tasks, TypicalUseAwaitsACompletionSource) {
  Engine::TaskCompletionSource<int> source;
  Engine::Task<int> sum = AddLater(source.GetTask(), 2);
  EXPECT_FALSE(sum.IsCompleted());
  source.SetResult(40);  // on the main thread: the continuation runs at once
  ASSERT_TRUE(sum.IsCompleted());
  EXPECT_EQ(sum.Result(), 42);
  EXPECT_THROW(source.SetResult(1), std::logic_error);
  EXPECT_FALSE(source.TrySetResult(1));
}

TEST_F(Tasks, CompletionOnAnotherThreadContinuesOnTheMainThread) {
  Engine::TaskCompletionSource<std::string> source;
  std::thread::id ranOn;
  auto consume = [](Engine::Task<std::string> t, std::thread::id& where) -> Engine::Task<std::size_t> {
    const std::string text = co_await t;
    where = std::this_thread::get_id();
    co_return text.size();
  };
  Engine::Task<std::size_t> length = consume(source.GetTask(), ranOn);
  std::thread([&source] { source.SetResult("hello"); }).join();
  EXPECT_FALSE(length.IsCompleted());  // queued for the main thread
  Frame();
  ASSERT_TRUE(length.IsCompleted());
  EXPECT_EQ(length.Result(), 5u);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A task is a shared handle: every awaiter, and Result() afterwards, read the same value.
TEST_F(Tasks, SeveralAwaitersEachGetTheValue) {
  Engine::TaskCompletionSource<std::string> source;
  auto length = [](Engine::Task<std::string> t) -> Engine::Task<std::size_t> {
    const std::string text = co_await t;
    co_return text.size();
  };
  Engine::Task<std::size_t> first = length(source.GetTask());
  Engine::Task<std::size_t> second = length(source.GetTask());
  source.SetResult("shared value");
  EXPECT_EQ(first.Result(), 12u);
  EXPECT_EQ(second.Result(), 12u);
  EXPECT_EQ(source.GetTask().Result(), "shared value");
}

// Completers racing on other threads: exactly one of them wins.
TEST_F(Tasks, OneOfTwoRacingCompletersWins) {
  for (int i = 0; i < 2000; ++i) {
    Engine::TaskCompletionSource<int> source;
    std::atomic<int> winners{0};
    std::thread a([&] { winners += source.TrySetResult(1) ? 1 : 0; });
    std::thread b([&] { winners += source.TrySetResult(2) ? 1 : 0; });
    a.join();
    b.join();
    ASSERT_EQ(winners.load(), 1) << i;
  }
}

TEST_F(Tasks, ErrorsTravelToTheAwaiter) {
  Engine::TaskCompletionSource<int> source;
  Engine::Task<int> sum = AddLater(source.GetTask(), 1);
  source.SetException(std::make_exception_ptr(std::runtime_error("no network")));
  EXPECT_TRUE(sum.IsFaulted());
  EXPECT_THROW(sum.Result(), std::runtime_error);

  Engine::TaskCompletionSource<void> canceled;
  canceled.SetCanceled();
  EXPECT_THROW(canceled.GetTask().Result(), Engine::TaskCanceledException);
}

TEST_F(Tasks, AFailureNobodyObservedIsLogged) {
  Engine::ScopedLogCapture capture;
  auto fail = []() -> Engine::Task<> {
    throw std::runtime_error("lost failure");
    co_return;
  };
  fail();  // fire and forget
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "nobody awaited it: lost failure"));

  capture->Clear();
  Engine::Task<> observed = fail();
  EXPECT_TRUE(observed.IsFaulted());
  (void)observed.Exception();
  observed = {};
  EXPECT_FALSE(capture->Contains("lost failure"));
}

TEST_F(Tasks, ARoutineAwaitsATaskAcrossFrames) {
  struct Host : Engine::Component {};
  auto* host = Engine::GameObject::Create("host")->AddComponent<Host>();
  Engine::TaskCompletionSource<int> source;
  int got = 0;
  auto routine = [](Engine::Task<int> t, int& out) -> Engine::Routine { out = co_await t; };
  host->StartCoroutine(routine(source.GetTask(), got));
  Frames(2);
  EXPECT_EQ(got, 0);
  source.SetResult(9);
  EXPECT_EQ(got, 0);  // routines resume in the frame loop
  Frame();
  EXPECT_EQ(got, 9);
}

TEST_F(Tasks, ContinueWithRunsOnceComplete) {
  Engine::TaskCompletionSource<void> source;
  int calls = 0;
  source.GetTask().ContinueWith([&](const Engine::Task<>& t) {
    EXPECT_TRUE(t.IsCompletedSuccessfully());
    ++calls;
  });
  EXPECT_EQ(calls, 0);
  source.SetResult();
  EXPECT_EQ(calls, 1);
  Engine::Task<>::CompletedTask().ContinueWith([&](const Engine::Task<>&) { ++calls; });
  EXPECT_EQ(calls, 2);
}

}  // namespace
