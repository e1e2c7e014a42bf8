// The per-frame host service: frame order, delayed calls against the time scale, cancelling,
// routines with completion callbacks, and teardown.
#include <gtest/gtest.h>

#include <thread>

#include "EngineTestSupport.h"
#include "engine/log/Debug.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/utility/ThreadUtility.h"

namespace {

using Tamrel::Engine::ComponentHostService;

// Gives delegates an object and a method to bind to; the service finds a pending call again by its
// delegate.
struct Counter {
  int calls = 0;
  void Count() { ++calls; }
};

class ComponentHostServiceTest : public EngineTest::EngineFixture {
 protected:
  static constexpr float kStep = 0.25f;  // exact in binary, so sums of steps are exact

  void SetUp() override {
    Tamrel::Utility::ThreadUtility::SetMainThreadId();
    host.Initialize();
    Frame(kStep);  // the frame time that the first waiting step reads
  }
  void TearDown() override {
    // Some tests shut the host down themselves; the check avoids a second Deinitialize, which
    // would only warn.
    if (host.IsInitialized()) host.Deinitialize();
  }
  // Frames of kStep until the call count changes; -1 when it does not within `limit`.
  int FramesUntilCalled(int limit = 40) {
    const int before = counter.calls;
    for (int frame = 1; frame <= limit; ++frame) {
      Frame(kStep);
      if (counter.calls != before) return frame;
    }
    return -1;
  }

  ComponentHostService host;
  Counter counter;
  // A second name for the counter's field; it must stay declared after counter, which it binds to.
  int& calls = counter.calls;
};

TEST_F(ComponentHostServiceTest, DelayedCallsFollowScaledOrRealTime) {
  struct Case {
    const char* what;
    bool realtime;
    float timeScale;
    float seconds;
    int frames;  // -1: never
  };
  // At half speed each frame adds 0.125 s of scaled time, so 1 s takes 8 frames instead of 4.
  // Paused, scaled time stands still and the call never comes, while real time still takes 4. A
  // zero delay fires in the next frame even when paused; a negative one never fires.
  for (const Case& c : {Case{"scaled", false, 1.0f, 1.0f, 4}, Case{"real time", true, 1.0f, 1.0f, 4},
                        Case{"scaled, half speed", false, 0.5f, 1.0f, 8}, Case{"scaled, paused", false, 0.0f, 1.0f, -1},
                        Case{"real time, paused", true, 0.0f, 1.0f, 4}, Case{"zero delay, paused", false, 0.0f, 0.0f, 1},
                        Case{"negative delay", false, 1.0f, -1.0f, -1}}) {
    SCOPED_TRACE(c.what);
    ::Engine::Time::SetTimeScale(c.timeScale);
    // One frame under the new scale, so that the first waiting step does not read a frame time
    // made under the old one.
    Frame(kStep);
    calls = 0;
    const ::Engine::Delegate<> callback(&counter, &Counter::Count);
    if (c.realtime) {
      host.InvokeAfterRealtime(callback, c.seconds);
    } else {
      host.InvokeAfter(callback, c.seconds);
    }
    EXPECT_EQ(calls, 0) << "never in the frame of the request";
    EXPECT_EQ(FramesUntilCalled(), c.frames);
    // A call that has not fired stays pending, even with a negative delay, until it is cancelled.
    EXPECT_EQ(host.IsInvokePending(callback), c.frames < 0);
    if (c.frames >= 0) {
      Frames(10, kStep);
      EXPECT_EQ(calls, 1) << "runs once";
    } else {
      ::Engine::Time::SetTimeScale(1.0f);
      // The rows share one counter, so a call left waiting could fire in a later row and spoil its
      // count.
      host.CancelInvokeAfter(callback);
    }
  }
  ::Engine::Time::SetTimeScale(1.0f);
}

TEST_F(ComponentHostServiceTest, CancellingAndDoubledSchedules) {
  const ::Engine::Delegate<> callback(&counter, &Counter::Count);
  ::Engine::ScopedLogCapture capture;

  host.InvokeAfter(callback, 1.0f);
  host.CancelInvokeAfter(callback);
  EXPECT_FALSE(host.IsInvokePending(callback));
  EXPECT_EQ(FramesUntilCalled(), -1);
  // Cancelling a waiting call is silent; only the next cancel, with nothing left to find, warns.
  EXPECT_FALSE(capture->Contains(::Engine::LogType::Warning, "Could not find delegate"));
  host.CancelInvokeAfter(callback);
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Warning, "Could not find delegate. Impossible to cancel invokation."));

  // Twice: cancelling stops only the latest; the earlier still fires, once.
  host.InvokeAfter(callback, 1.0f);
  host.InvokeAfter(callback, 2.0f);
  host.CancelInvokeAfter(callback);
  // Four frames are 1 s, so the earlier schedule survived and the one for 2 s is gone.
  EXPECT_EQ(FramesUntilCalled(), 4);
  EXPECT_EQ(FramesUntilCalled(), -1);
  EXPECT_EQ(calls, 1);

  // Twice, the earlier fires first: the later stays pending and cancellable.
  calls = 0;
  host.InvokeAfter(callback, 0.5f);
  host.InvokeAfter(callback, 2.0f);
  // Two frames of 0.25 s reach the delay of 0.5 s.
  EXPECT_EQ(FramesUntilCalled(), 2);
  EXPECT_TRUE(host.IsInvokePending(callback));
  host.CancelInvokeAfter(callback);
  EXPECT_EQ(FramesUntilCalled(), -1);
  EXPECT_EQ(calls, 1);
}

::Engine::Routine Steps(int count, int& done) {
  // Waits one frame per round and counts itself only after the last. The reference to done is held
  // across the waits, so the caller's variable must outlive the routine.
  for (int i = 0; i < count; ++i) co_await ::Engine::NextFrame();
  ++done;
}

TEST_F(ComponentHostServiceTest, RoutinesWithCompletionCallbacks) {
  int done = 0;
  std::vector<::Engine::Routine> finished;
  const ::Engine::Routine routine = Steps(2, done);
  host.StartRoutine(routine, [&](::Engine::Routine r) { finished.push_back(r); });
  Frames(3, kStep);
  ASSERT_EQ(finished.size(), 1u);
  // The callback receives the same routine that was started, so one handler can serve several.
  EXPECT_TRUE(finished[0] == routine);
  EXPECT_EQ(done, 1);

  const ::Engine::Routine stopped = Steps(2, done);
  host.StartRoutine(stopped, [&](::Engine::Routine r) { finished.push_back(r); });
  // Stopped before it is through, the routine neither reaches its counter nor reports completion,
  // so both counts stay at 1.
  host.StopRoutine(stopped);
  Frames(3, kStep);
  EXPECT_EQ(finished.size(), 1u);
  EXPECT_EQ(done, 1);
}

TEST_F(ComponentHostServiceTest, FrameOrderAndWorkFromOtherThreads) {
  std::vector<std::string> order;
  host.FrameUpdate() += [&] { order.push_back("frame"); };
  host.LateFrameUpdate() += [&] { order.push_back("late"); };
  // Joining at once makes sure the work is queued before the frame starts; until then nothing has
  // run.
  std::thread([&] { Tamrel::Utility::ThreadUtility::ExecuteOnMainThread([&] { order.push_back("queued"); }); }).join();
  EXPECT_TRUE(order.empty());
  Frame(kStep);
  // Work from other threads runs between the two frame events, so late listeners already see its
  // effects.
  EXPECT_EQ(order, (std::vector<std::string>{"frame", "queued", "late"}));
}

TEST_F(ComponentHostServiceTest, NothingFiresAfterDeinitialize) {
  int frames = 0;
  host.FrameUpdate() += [&] { ++frames; };
  host.InvokeAfter(::Engine::Delegate<>(&counter, &Counter::Count), 0.5f);
  // With no delay this call would fire in the very next frame, so it shows that shutting down
  // drops even calls that are due.
  host.InvokeAfterRealtime([this] { ++calls; }, 0.0f);
  // Shows that the object exists under this name, so that finding none afterwards means it was
  // destroyed.
  ASSERT_NE(::Engine::GameObject::Find("ComponentHost"), nullptr);
  host.Deinitialize();
  EXPECT_EQ(host.behaviour(), nullptr);
  EXPECT_EQ(::Engine::GameObject::Find("ComponentHost"), nullptr);
  Frames(10, kStep);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(frames, 0);
}

TEST_F(ComponentHostServiceTest, GuardedEntryPointsWarn) {
  ::Engine::ScopedLogCapture capture;
  // SetUp has already initialized the host, so this is the second call and must only warn.
  host.Initialize();
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Warning,
                                "Cannot initialize service of type 'Tamrel.Engine.ComponentHostService'. It's already initialized."));
  host.Deinitialize();
  host.Deinitialize();
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Warning,
                                "Cannot deinitialize service of type 'Tamrel.Engine.ComponentHostService'. It is not initialized."));
}

TEST_F(ComponentHostServiceTest, ApplicationPathsAreCapturedOnce) {
  Tamrel::Engine::Application::CacheRuntimeValues();
  EXPECT_EQ(Tamrel::Engine::Application::PersistentDataPath(), ::Engine::Application::persistentDataPath());
  EXPECT_EQ(Tamrel::Engine::Application::TemporaryCachePath(), ::Engine::Application::temporaryCachePath());
  EXPECT_TRUE(Tamrel::Engine::Application::IsBatchMode());
  std::string seen;
  // The path is read on another thread, where it must match what the engine reports on the main
  // thread.
  std::thread([&] { seen = Tamrel::Engine::Application::DataPath(); }).join();
  EXPECT_EQ(seen, ::Engine::Application::dataPath());
}

}  // namespace
