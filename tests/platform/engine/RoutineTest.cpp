// Routines: start, the awaitables and their timing, nesting, stopping, failures, ownership.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace {

using EngineTest::EngineFixture;
using Log = std::vector<std::string>;

// Marks its destruction, to see when a routine's frame goes away.
struct FrameGuard {
  // Must point to a flag that outlives the routine's frame, since the destructor writes through it
  // unchecked.
  bool* destroyed;
  ~FrameGuard() { *destroyed = true; }
};

struct Host : Engine::Component {
  // Must be set before the first frame: Update and LateUpdate use it without a null check.
  Log* log = nullptr;
  void Update() override { log->push_back("Update"); }
  void LateUpdate() override { log->push_back("LateUpdate"); }
};

class Routines : public EngineFixture {
 protected:
  void SetUp() override {
    host = Engine::GameObject::Create("host")->AddComponent<Host>();
    host->log = &log;
  }
  Host* host = nullptr;
};

TEST_F(Routines, TypicalUseRunsStepsAcrossFrames) {
  // The log is passed as a parameter, not captured. A coroutine copies its parameters into its
  // frame, while captures stay in the lambda object, which would have to outlive every resume.
  auto blink = [](Log& out) -> Engine::Routine {
    out.push_back("on");
    co_await Engine::WaitForSeconds(0.5f);
    out.push_back("off");
  };
  // Runs one frame and drops its entries, so that the log below starts with what the routine
  // writes.
  Frame();
  Take();
  Engine::Routine r = host->StartCoroutine(blink(log));
  EXPECT_EQ(Take(), (Log{"on"}));  // ran at once up to the first wait
  EXPECT_TRUE(r.IsRunning());
  Frames(29);  // 29/60 s after the start
  EXPECT_EQ(std::count(log.begin(), log.end(), "off"), 0);
  Take();
  Frame();  // 30/60 s: due, resumed after Update
  EXPECT_EQ(Take(), (Log{"Update", "off", "LateUpdate"}));
  EXPECT_EQ(r.status(), Engine::Routine::Status::Finished);
}

TEST_F(Routines, NextFrameResumesAfterUpdateAndEndOfFrameAfterLateUpdate) {
  // Both waits end within one frame. The first resumes after Update, and the end-of-frame wait
  // begun there is still met by the same frame, after LateUpdate.
  auto steps = [](Log& out) -> Engine::Routine {
    co_await Engine::NextFrame();
    out.push_back("next frame");
    co_await Engine::EndOfFrame();
    out.push_back("end of frame");
  };
  host->StartCoroutine(steps(log));
  Frame();
  EXPECT_EQ(Take(), (Log{"Update", "next frame", "LateUpdate", "end of frame"}));
}

TEST_F(Routines, ScaledWaitsStopWithTheClockAndRealtimeWaitsDoNot) {
  auto wait = [](bool realtime, bool& done) -> Engine::Routine {
    if (realtime) {
      co_await Engine::WaitForSecondsRealtime(1.0f);
    } else {
      co_await Engine::WaitForSeconds(1.0f);
    }
    done = true;
  };
  bool scaledDone = false;
  bool realDone = false;
  Engine::Time::SetTimeScale(0.0f);
  host->StartCoroutine(wait(false, scaledDone));
  host->StartCoroutine(wait(true, realDone));
  // 59 frames are 59/60 s, just short of the second. Two more give 61/60 s, one frame more than
  // needed, so rounding cannot decide the result.
  Frames(59);
  EXPECT_FALSE(realDone);
  Frames(2);
  EXPECT_TRUE(realDone);
  // Ten seconds of frames at time scale 0 add nothing to the scaled clock.
  Frames(600);
  EXPECT_FALSE(scaledDone);
  // At scale 2 a frame adds 2/60 s, so the full second takes 30 frames; the 31st is a margin for
  // rounding.
  Engine::Time::SetTimeScale(2.0f);
  Frames(31);
  EXPECT_TRUE(scaledDone);
}

TEST_F(Routines, RealtimeWaitSeesClockAdvancedBetweenFrames) {
  bool done = false;
  auto wait = [](bool& d) -> Engine::Routine {
    co_await Engine::WaitForSecondsRealtime(3.0f);
    d = true;
  };
  host->StartCoroutine(wait(done));
  runtime.AdvanceRealtime(3.0);
  // Moving the clock resumes nothing by itself. The wait is checked when a frame runs.
  EXPECT_FALSE(done);
  Frame();
  EXPECT_TRUE(done);
}

TEST_F(Routines, WaitUntilContinuesAtOnceWhenAlreadyTrue) {
  int flag = 0;
  auto wait = [](int& f, Log& out) -> Engine::Routine {
    // True for the starting value 0, so the routine goes on without suspending and "first" is
    // logged before any frame.
    co_await Engine::WaitUntil([&f] { return f >= 0; });
    out.push_back("first");
    co_await Engine::WaitUntil([&f] { return f > 0; });
    out.push_back("second");
  };
  host->StartCoroutine(wait(flag, log));
  EXPECT_EQ(Take(), (Log{"first"}));
  Frames(3);
  Take();
  // The condition holds a reference to flag, so the next check sees the new value. That check
  // comes after Update, which puts "second" before LateUpdate.
  flag = 1;
  Frame();
  EXPECT_EQ(Take(), (Log{"Update", "second", "LateUpdate"}));
}

// Counts its copies, to see a capture destroyed more often than it was made.
struct Counted {
  Counted(int& made, int& destroyed) : made_(&made), destroyed_(&destroyed) { ++*made_; }
  // Declaring the copy constructor suppresses the implicit move constructor, so a move lands here
  // too and is counted. With assignment deleted, every object adds exactly one to made.
  Counted(const Counted& other) : made_(other.made_), destroyed_(other.destroyed_) { ++*made_; }
  Counted& operator=(const Counted&) = delete;
  ~Counted() { ++*destroyed_; }
  int* made_;
  int* destroyed_;
};

TEST_F(Routines, ANamedConditionOwningItsCapturesIsReleasedOnceHoweverTheRoutineEnds) {
  enum class Ending { Resumes, IsStopped, DiesWithItsOwner };
  // The counted value lives in the frame as a parameter and again in the condition's capture. Only
  // go is held by reference, so the routine must end before the loop's go does.
  auto waiter = [](Counted owned, const bool& go, bool until) -> Engine::Routine {
    if (until) {
      // Named, so that WaitUntil receives an lvalue and not a temporary. This is the case in which
      // a capture could be released twice.
      auto ready = [owned, &go] { return go; };
      co_await Engine::WaitUntil(ready);
    } else {
      auto blocked = [owned, &go] { return !go; };
      co_await Engine::WaitWhile(blocked);
    }
  };
  for (const bool until : {true, false}) {
    for (const Ending ending : {Ending::Resumes, Ending::IsStopped, Ending::DiesWithItsOwner}) {
      SCOPED_TRACE(std::string(until ? "WaitUntil " : "WaitWhile ") + std::to_string(static_cast<int>(ending)));
      int made = 0;
      int destroyed = 0;
      bool go = false;
      Host* owner = Engine::GameObject::Create("owner")->AddComponent<Host>();
      owner->log = &log;
      Engine::Routine r = owner->StartCoroutine(waiter(Counted(made, destroyed), go, until));
      Frames(2);
      EXPECT_TRUE(r.IsRunning());
      switch (ending) {
        // Ends either kind of wait: ready returns go, and blocked returns !go.
        case Ending::Resumes: go = true; break;
        case Ending::IsStopped: owner->StopCoroutine(r); break;
        case Ending::DiesWithItsOwner: Engine::Object::Destroy(owner->gameObject()); break;
      }
      Frames(2);
      EXPECT_TRUE(r.IsDone());
      // Shows that copies really were made, so the equality below means something.
      EXPECT_GT(made, 1);
      // More destroyed than made would mean a double release, fewer a leak.
      EXPECT_EQ(destroyed, made);
      // In the third case the owner is already gone and its pointer must not be used again.
      // Otherwise it is destroyed here, and the frame below clears it away before the next round.
      if (ending != Ending::DiesWithItsOwner) Engine::Object::Destroy(owner->gameObject());
      Frame();
    }
  }
}

TEST_F(Routines, AwaitingAnUnstartedRoutineRunsItInPlace) {
  auto child = [](Log& out) -> Engine::Routine {
    out.push_back("child starts");
    co_await Engine::NextFrame();
    out.push_back("child ends");
  };
  auto parent = [&child](Log& out) -> Engine::Routine {
    out.push_back("parent starts");
    // Calling child only creates the routine; awaiting it starts it. Its first step therefore runs
    // inside the parent's, before any frame.
    co_await child(out);
    out.push_back("parent resumes");
  };
  host->StartCoroutine(parent(log));
  EXPECT_EQ(Take(), (Log{"parent starts", "child starts"}));
  Frame();
  // The child's end resumes the parent in the same step, with no extra frame between them.
  EXPECT_EQ(Take(), (Log{"Update", "child ends", "parent resumes", "LateUpdate"}));
}

TEST_F(Routines, AwaitingARunningRoutineWaitsForItsEnd) {
  auto worker = []() -> Engine::Routine { co_await Engine::WaitForSeconds(0.1f); };
  Engine::Routine running = host->StartCoroutine(worker());
  // Routine is a handle: the copy taken here and the test's own variable refer to the same running
  // routine.
  auto waiter = [](Engine::Routine r, bool& done) -> Engine::Routine {
    co_await r;
    done = true;
  };
  bool done = false;
  host->StartCoroutine(waiter(running, done));
  // 0.1 s is 6 frames of 1/60 s. After 5 the worker still waits, and after 8 both it and its
  // waiter are through.
  Frames(5);
  EXPECT_FALSE(done);
  Frames(3);
  EXPECT_TRUE(running.IsDone());
  EXPECT_TRUE(done);
}

TEST_F(Routines, StoppingDestroysTheFrameAndTheChildItAwaits) {
  bool childGone = false;
  bool parentGone = false;
  auto child = [](bool& gone) -> Engine::Routine {
    FrameGuard guard{&gone};
    while (true) co_await Engine::NextFrame();
  };
  auto parent = [&child](bool& gone, bool& childFlag) -> Engine::Routine {
    FrameGuard guard{&gone};
    co_await child(childFlag);
  };
  Engine::Routine r = host->StartCoroutine(parent(parentGone, childGone));
  Frames(3);
  host->StopCoroutine(r);
  // Checked before another frame runs: stopping destroys both frames at once, the awaited child's
  // included.
  EXPECT_TRUE(parentGone);
  EXPECT_TRUE(childGone);
  EXPECT_EQ(r.status(), Engine::Routine::Status::Stopped);
  Frame();
  // No entry for the stopped routines may remain in the scheduler, where it could lead to a
  // destroyed frame.
  EXPECT_EQ(runtime.routines().waitingCount(), 0u);
}

TEST_F(Routines, ARoutineCanStopItselfAndEndsAtItsNextWait) {
  bool gone = false;
  auto self = [](Host& h, Log& out, bool& g) -> Engine::Routine {
    FrameGuard guard{&g};
    co_await Engine::NextFrame();
    // The routine is executing at this point, so its frame cannot be destroyed yet. The stop takes
    // effect at the next co_await, and the line in between still runs.
    h.StopAllCoroutines();
    out.push_back("still runs to its next wait");
    co_await Engine::NextFrame();
    out.push_back("never");
  };
  host->StartCoroutine(self(*host, log, gone));
  Frames(3);
  const Log got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "still runs to its next wait"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "never"), 0);
  EXPECT_TRUE(gone);
}

TEST_F(Routines, StoppingAnAwaitedChildLetsTheParentGoOn) {
  auto child = []() -> Engine::Routine {
    while (true) co_await Engine::NextFrame();
  };
  auto parent = [](Engine::Routine c, Log& out) -> Engine::Routine {
    co_await c;
    out.push_back("parent goes on");
  };
  Engine::Routine c = child();
  host->StartCoroutine(parent(c, log));
  Frame();
  Take();
  // The child was started by the parent's co_await and not through the host, so it is stopped
  // through the runtime's scheduler.
  runtime.routines().Stop(c);
  Frame();
  // The parent resumes in the next frame, after Update, and not from inside Stop.
  EXPECT_EQ(Take(), (Log{"Update", "parent goes on", "LateUpdate"}));
}

TEST_F(Routines, ARoutineDiesWithItsObjectOrWhenTheObjectIsDeactivated) {
  bool gone = false;
  auto forever = [](bool& g) -> Engine::Routine {
    FrameGuard guard{&g};
    while (true) co_await Engine::NextFrame();
  };
  Engine::Routine r = host->StartCoroutine(forever(gone));
  host->gameObject()->SetActive(false);
  // Deactivating stops the routine at once, with no frame in between.
  EXPECT_TRUE(gone);
  EXPECT_EQ(r.status(), Engine::Routine::Status::Stopped);

  host->gameObject()->SetActive(true);
  // Reset for a second routine, because the stopped one does not come back when the object is
  // activated again.
  gone = false;
  host->StartCoroutine(forever(gone));
  Engine::Object::Destroy(host->gameObject());
  // Unlike the deactivation above, Destroy is given a frame to take effect before the flag is
  // checked.
  Frame();
  EXPECT_TRUE(gone);
  Frame();
  EXPECT_EQ(runtime.routines().waitingCount(), 0u);
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefused) {
  Engine::ScopedLogCapture capture;
  host->gameObject()->SetActive(false);
  bool ran = false;
  auto r = [](bool& flag) -> Engine::Routine {
    flag = true;
    // Makes the lambda a coroutine although it never waits. Its body runs only once the routine is
    // started, so ran also shows that the refused start executed nothing.
    co_return;
  };
  Engine::Routine routine = host->StartCoroutine(r(ran));
  EXPECT_FALSE(ran);
  EXPECT_EQ(routine.status(), Engine::Routine::Status::NotStarted);
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "game object 'host' is inactive"));
}

// Destroys its own object at once and still reads a member after that, in the same step.
struct SelfDestroyer : Engine::Component {
  std::string label = "read after the destroy";
  Log* log = nullptr;
  bool* freed = nullptr;
  ~SelfDestroyer() override { *freed = true; }
  Engine::Routine DestroyItself() {
    Engine::Object::DestroyImmediate(gameObject());
    // Both members are read through an object that was just destroyed. This works only because its
    // memory is kept until the running step is over.
    log->push_back(*freed ? "freed during the step" : label);
    co_await Engine::NextFrame();
    log->push_back("never resumed");
  }
  void Update() override {
    // StartCoroutine runs the routine up to its first wait, so the object is already destroyed
    // when Update goes on to write startInUpdate. Freeing it must therefore wait for Update to
    // return as well.
    if (startInUpdate) StartCoroutine(DestroyItself());
    startInUpdate = false;
  }
  bool startInUpdate = false;
};

TEST_F(Routines, DestroyingItsOwnObjectAtOnceFreesItOnlyAfterTheStep) {
  for (const bool inAFrame : {false, true}) {
    SCOPED_TRACE(inAFrame ? "started in Update" : "started outside a frame");
    bool freed = false;
    auto* self = Engine::GameObject::Create("self")->AddComponent<SelfDestroyer>();
    self->log = &log;
    self->freed = &freed;
    // Empties the log, so that the counts below cover this round only.
    Take();
    if (inAFrame) {
      self->startInUpdate = true;
      Frame();
    } else {
      self->StartCoroutine(self->DestroyItself());
    }
    // Outside a frame the object is gone as soon as StartCoroutine returns; started in Update, it
    // is gone by the end of that frame.
    EXPECT_TRUE(freed);
    Frames(2);
    const Log got = Take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "read after the destroy"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "freed during the step"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "never resumed"), 0);
    EXPECT_EQ(runtime.routines().waitingCount(), 0u);
  }
}

// Takes a text on purpose, to show that a string argument is not mistaken for the routine's name.
// The pointer is copied into the frame, so the text must outlive the wait; a literal does.
Engine::Routine SaysWhy(const char* reason) {
  co_await Engine::NextFrame();
  throw std::runtime_error(reason);
}

TEST_F(Routines, ARoutinesNameIsItsFunctionEvenWhenItTakesAText) {
  Engine::ScopedLogCapture capture;
  Engine::Routine r = host->StartCoroutine(SaysWhy("out of fuel"));
  EXPECT_EQ(r.name(), "SaysWhy");
  Frame();
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "Routine 'SaysWhy' failed: out of fuel"));
}

Engine::Routine FailingStep() {
  // Waiting first makes the throw happen during a frame and not inside StartCoroutine.
  co_await Engine::NextFrame();
  throw std::runtime_error("step failed");
}

TEST_F(Routines, AFailureIsLoggedWithTheRoutineNameOrHandedToTheAwaiter) {
  Engine::ScopedLogCapture capture;
  Engine::Routine top = host->StartCoroutine(FailingStep());
  Frame();
  EXPECT_EQ(top.status(), Engine::Routine::Status::Failed);
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "Routine 'FailingStep' failed: step failed"));

  // Removes the first failure's message, so that the last check can show that a caught failure
  // logs none.
  capture->Clear();
  auto catcher = [](Log& out) -> Engine::Routine {
    try {
      // The child's exception is rethrown from this co_await. Since it is caught here, the outer
      // routine ends as Finished and not as Failed.
      co_await FailingStep();
    } catch (const std::runtime_error& e) {
      out.push_back(std::string("caught ") + e.what());
    }
  };
  Engine::Routine outer = host->StartCoroutine(catcher(log));
  Frame();
  EXPECT_EQ(std::count(log.begin(), log.end(), "caught step failed"), 1);
  EXPECT_EQ(outer.status(), Engine::Routine::Status::Finished);
  EXPECT_FALSE(capture->Contains(Engine::LogType::Error, "failed"));
}

TEST_F(Routines, ARoutineRunsOnlyOnce) {
  auto once = []() -> Engine::Routine { co_await Engine::NextFrame(); };
  Engine::Routine r = host->StartCoroutine(once());
  Engine::ScopedLogCapture capture;
  // The first start is still waiting for its frame, so the same handle is handed over again while
  // its routine is running. The capture was opened after the first start, so the error must come
  // from this call.
  host->StartCoroutine(r);
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "started twice"));
}

}  // namespace
