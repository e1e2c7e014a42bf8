// Component lifecycle: hook order across frames, activation, enabling, destruction, errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestSupport.h"

namespace {

using EngineTest::EngineFixture;
using EngineTest::Recorder;
using Log = std::vector<std::string>;

// Steps an engine runtime frame by frame and compares the exact sequence of component hook calls
// with what is expected. Recorder components, added by Make or directly, write their hook calls to
// the shared log. Take() hands back the lines gathered since the previous call, so a bare Take()
// drops the lines of the setup. Frame() and Frames(n) advance time, by a sixtieth of a second per
// frame unless a length is given. Checks made after an object may have died go through an
// Engine::Ref, which can still be asked once its target is gone.
class Lifecycle : public EngineFixture {
 protected:
  Engine::GameObject* Make(const std::string& name, Engine::Transform* parent = nullptr) {
    auto* go = Engine::GameObject::Create(name);
    // The parent is set before the Recorder is added, so that Awake and OnEnable already see the
    // final hierarchy and the move itself logs nothing.
    if (parent) go->transform()->SetParent(parent, false);
    go->AddComponent<Recorder>(log);
    return go;
  }
};

TEST_F(Lifecycle, HooksRunInFrameOrder) {
  Make("a");
  // Awake and OnEnable run inside AddComponent, before any frame. Start waits for the first frame
  // and precedes its Update.
  EXPECT_EQ(Take(), (Log{"a.Awake", "a.OnEnable"}));
  Frame();
  EXPECT_EQ(Take(), (Log{"a.Start", "a.Update", "a.LateUpdate"}));
  Frame();
  EXPECT_EQ(Take(), (Log{"a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Engine::Component {
    Log* log = nullptr;
    bool spawned = false;
    void Update() override {
      // Without this guard the second frame would add another Recorder, whose Awake and OnEnable
      // would show up in the expected list.
      if (spawned) return;
      spawned = true;
      gameObject()->AddComponent<Recorder>(*log);
    }
  };
  auto* go = Engine::GameObject::Create("s");
  go->AddComponent<Spawner>()->log = &log;
  Frame();
  // The Recorder is born in the middle of the update pass. It wakes at once, but its Start, Update
  // and LateUpdate all wait for the next frame.
  EXPECT_EQ(Take(), (Log{"s.Awake", "s.OnEnable"}));
  Frame();
  EXPECT_EQ(Take(), (Log{"s.Start", "s.Update", "s.LateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentSkipsUpdatesAndStartsOnlyOnce) {
  auto* go = Make("a");
  auto* rec = go->GetComponent<Recorder>();
  Frame();
  Take();
  rec->SetEnabled(false);
  Frame();
  EXPECT_EQ(Take(), (Log{"a.OnDisable"}));
  rec->SetEnabled(true);
  Frame();
  // Start ran in the first frame, so enabling again brings back OnEnable and the updates but no
  // second Start.
  EXPECT_EQ(Take(), (Log{"a.OnEnable", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, ComponentDisabledBeforeItsFirstFrameStartsWhenEnabled) {
  auto* go = Make("a");
  go->GetComponent<Recorder>()->SetEnabled(false);
  Frame();
  EXPECT_EQ(Take(), (Log{"a.Awake", "a.OnEnable", "a.OnDisable"}));
  go->GetComponent<Recorder>()->SetEnabled(true);
  Frame();
  // The component was disabled before any frame could start it, so its Start is still owed and
  // comes in the first frame after enabling.
  EXPECT_EQ(Take(), (Log{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesTheWholeSubtree) {
  auto* parent = Make("p");
  Make("c", parent->transform());
  Frame();
  Take();
  parent->SetActive(false);
  // The hooks run inside SetActive, parent before child, with no frame needed.
  EXPECT_EQ(Take(), (Log{"p.OnDisable", "c.OnDisable"}));
  // Find skips the child although its own flag was not touched: an inactive parent is enough.
  EXPECT_FALSE(Engine::GameObject::Find("c"));
  Frame();
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  EXPECT_EQ(Take(), (Log{"p.OnEnable", "c.OnEnable"}));
}

TEST_F(Lifecycle, ObjectCreatedInactiveAwakesWhenFirstActivated) {
  auto* go = Engine::GameObject::Create("a");
  // Deactivated before the component is added, so AddComponent does not wake it. Both hooks are
  // held back until SetActive(true) and then run inside that call.
  go->SetActive(false);
  go->AddComponent<Recorder>(log);
  Frame();
  EXPECT_TRUE(Take().empty());
  go->SetActive(true);
  EXPECT_EQ(Take(), (Log{"a.Awake", "a.OnEnable"}));
}

TEST_F(Lifecycle, ReparentingUnderAnInactiveObjectDisables) {
  auto* inactive = Engine::GameObject::Create("off");
  inactive->SetActive(false);
  auto* go = Make("a");
  Take();
  go->transform()->SetParent(inactive->transform());
  EXPECT_EQ(Take(), (Log{"a.OnDisable"}));
  // activeSelf is the object's own flag, while activeInHierarchy also counts its ancestors. The
  // move changes only the second.
  EXPECT_FALSE(go->activeInHierarchy());
  EXPECT_TRUE(go->activeSelf());
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  struct SelfDestruct : Engine::Component {
    Log* log = nullptr;
    void Update() override {
      Engine::Object::Destroy(gameObject());
      // Reached because Destroy only files a request: the component and its object stay usable for
      // the rest of the frame.
      log->push_back("destroy requested");
    }
  };
  auto* go = Make("a");
  // Added after the Recorder, which is why "a.Update" is expected before "destroy requested".
  go->AddComponent<SelfDestruct>()->log = &log;
  Engine::Ref<Engine::GameObject> ref = go;
  Take();
  Frame();
  // LateUpdate still runs in the frame of the request; the object is gone afterwards.
  EXPECT_EQ(Take(), (Log{"a.Start", "a.Update", "destroy requested", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_TRUE(ref.IsMissing());
  EXPECT_THROW(ref->name(), Engine::MissingReferenceException);
}

TEST_F(Lifecycle, DestroyedObjectsAreGoneBeforeTheFrameIsDrawn) {
  enum class Requested { InUpdate, InLateUpdate, InARoutine, ByATimer, AtTheEndOfTheFrame };
  struct Doomed : Engine::Component {
    Requested when = Requested::InUpdate;
    void Update() override {
      if (when == Requested::InUpdate) Destroy(gameObject());
    }
    void LateUpdate() override {
      if (when == Requested::InLateUpdate) Destroy(gameObject());
    }
  };
  // The routine outlives this call, so the object and the flag are parameters, which are copied
  // into the coroutine's own frame.
  auto afterWait = [](Engine::GameObject* go, bool endOfFrame) -> Engine::Routine {
    if (endOfFrame) {
      co_await Engine::EndOfFrame();
    } else {
      co_await Engine::NextFrame();
    }
    Engine::Object::Destroy(go);
  };
  const Requested cases[] = {Requested::InUpdate, Requested::InLateUpdate, Requested::InARoutine, Requested::ByATimer,
                             Requested::AtTheEndOfTheFrame};
  // Doomed itself destroys its object in the first two cases. For the other three it does nothing,
  // and the routine or the timer started below makes the request.
  for (const Requested when : cases) {
    SCOPED_TRACE(static_cast<int>(when));
    auto* go = Make("doomed");
    go->AddComponent<Doomed>()->when = when;
    Engine::Ref<Engine::GameObject> ref = go;
    bool drawnWithIt = false;
    // Overwritten on each drawn frame, so after the loop it tells whether the object was still
    // there at the last drawing.
    const int handler = runtime.AddFrameHandler(Engine::FramePhase::Render, [&] { drawnWithIt = ref.get() != nullptr; });
    if (when == Requested::InARoutine) go->GetComponent<Doomed>()->StartCoroutine(afterWait(go, false));
    if (when == Requested::AtTheEndOfTheFrame) go->GetComponent<Doomed>()->StartCoroutine(afterWait(go, true));
    if (when == Requested::ByATimer) Engine::Object::Destroy(go, 0.1f);
    int frames = 0;
    // The limit of 60 keeps a destruction that never comes from hanging the test. The timer of 0.1
    // s needs about six frames of a sixtieth.
    while (ref && frames < 60) {
      // Dropping the earlier lines leaves just the last frame's log for the search for OnDestroy
      // below.
      Take();
      Frame();
      ++frames;
    }
    EXPECT_FALSE(ref);
    const Log last = Take();
    if (when == Requested::AtTheEndOfTheFrame) {
      // Asked for after drawing: carried out before the next frame, which never updates it.
      EXPECT_TRUE(drawnWithIt);
      EXPECT_EQ(frames, 1);
    } else {
      EXPECT_FALSE(drawnWithIt);
    }
    EXPECT_NE(std::find(last.begin(), last.end(), "doomed.OnDestroy"), last.end());
    // The handler refers to locals of this pass of the loop, so it must be gone before they are.
    runtime.RemoveFrameHandler(handler);
  }
}

TEST_F(Lifecycle, DelayedDestroyFollowsScaledTime) {
  auto* go = Make("a");
  Engine::Ref<Engine::GameObject> ref = go;
  // The deadline lies between frame 30 (0.500 s) and frame 31 (0.517 s). The 100 frames at time
  // scale zero add nothing to it, though in unscaled time they would carry it far past.
  Engine::Object::Destroy(go, 0.51f);
  Frames(29);  // 0.483 s
  EXPECT_TRUE(ref);
  Engine::Time::SetTimeScale(0.0f);
  Frames(100);
  EXPECT_TRUE(ref);
  Engine::Time::SetTimeScale(1.0f);
  Frame();  // 0.500 s
  EXPECT_TRUE(ref);
  Frame();  // 0.517 s
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DestroyingAParentDestroysChildrenAndLeavesSiblings) {
  auto* parent = Make("p");
  Engine::Ref<Engine::GameObject> child = Make("c", parent->transform());
  Engine::Ref<Engine::GameObject> other = Make("o");
  Take();
  Engine::Object::DestroyImmediate(parent);
  // DestroyImmediate finishes within the call. Each object gets OnDisable and then OnDestroy, and
  // the parent's pair is complete before the child's begins.
  EXPECT_EQ(Take(), (Log{"p.OnDisable", "p.OnDestroy", "c.OnDisable", "c.OnDestroy"}));
  EXPECT_FALSE(child);
  EXPECT_TRUE(other);
  EXPECT_EQ(runtime.scenes().activeScene()->rootCount(), 1);
}

TEST_F(Lifecycle, DestroyingAComponentKeepsItsObject) {
  auto* go = Make("a");
  Engine::Ref<Recorder> rec = go->GetComponent<Recorder>();
  Take();
  Engine::Object::Destroy(rec.get());
  // Destroy on a component is deferred just as for an object: the reference holds until the frame
  // has run.
  EXPECT_TRUE(rec);
  Frame();
  EXPECT_FALSE(rec);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_TRUE(go->IsAlive());
  Engine::ScopedLogCapture capture;
  // A Transform cannot be removed on its own. The request is refused with a logged error and the
  // object lives on.
  Engine::Object::Destroy(go->transform());
  Frame();
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "Can't destroy Transform component"));
  EXPECT_TRUE(go->IsAlive());
}

// What a component's OnDisable / OnDestroy does to its dying object, or to itself, brings
// nothing back to life: no re-enabled sibling, added component or started routine of the dying
// object runs; a dying component alone leaves its living siblings free to run.
TEST_F(Lifecycle, NothingBeingDestroyedIsEnabledOrStartedAgain) {
  struct Reviver : Engine::Component {
    explicit Reviver(Log& l) : log(l) {}
    void OnDisable() override {
      if (Recorder* sibling = GetComponent<Recorder>()) sibling->SetEnabled(true);
    }
    void OnDestroy() override {
      gameObject()->AddComponent<Recorder>(log);
      StartCoroutine(Tick());
    }
    Engine::Routine Tick() {
      for (;;) {
        // Logged before the first wait, so a routine that gets to run at all leaves a trace even
        // if it is not resumed.
        log.push_back("tick");
        co_await Engine::NextFrame();
      }
    }
    Log& log;
  };
  for (const bool wholeObject : {true, false}) {
    auto* go = Make("d");
    // Disabled beforehand, so that OnDisable has a sibling to try to enable.
    go->GetComponent<Recorder>()->SetEnabled(false);
    auto* reviver = go->AddComponent<Reviver>(log);
    Frame();
    Take();
    Engine::ScopedLogCapture capture;
    if (wholeObject)
      Engine::Object::DestroyImmediate(go);
    else
      Engine::Object::DestroyImmediate(reviver);
    // Two frames give anything wrongly revived the time to start and update.
    Frames(2);
    for (const std::string& line : Take()) {
      EXPECT_NE(line, "tick");
      if (wholeObject) {
        // The search for "Update" also matches "LateUpdate". It is limited to the whole-object
        // case because otherwise the living Recorder, enabled by OnDisable, may rightly update.
        EXPECT_EQ(line.find("Update"), std::string::npos) << line;
      }
    }
    EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "is being destroyed"));
  }
}

TEST_F(Lifecycle, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  struct Thrower : Engine::Component {
    void Update() override { throw std::runtime_error("boom in update"); }
  };
  Engine::GameObject::Create("t")->AddComponent<Thrower>();
  Make("a");
  Take();
  Engine::ScopedLogCapture capture;
  Frame();
  EXPECT_TRUE(capture->Contains(Engine::LogType::Exception, "boom in update"));
  // The throwing component was created first, yet the other object gets its full set of hooks in
  // the same frame.
  EXPECT_EQ(Take(), (Log{"a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, BuildBatchRunsAwakeAfterFieldsAreSet) {
  struct Configured : Engine::Component {
    int value = 0;
    // Tells the failures apart: -1 means Awake did not run, 0 that it ran before the builder set
    // the value.
    int seenInAwake = -1;
    void Awake() override { seenInAwake = value; }
  };
  Configured* c = nullptr;
  Engine::Template t([&] {
    auto* go = Engine::GameObject::Create("built");
    c = go->AddComponent<Configured>();
    c->value = 7;  // as a scene file would set it
    return go;
  });
  Engine::Instantiate(t);
  EXPECT_EQ(c->seenInAwake, 7);
}

TEST_F(Lifecycle, InstantiatePlacesTheTreeInWorldSpaceUnderTheParent) {
  auto* parent = Engine::GameObject::Create("parent");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetLocalScale({2, 2, 2});
  // TemplateOf<Recorder> makes Instantiate return the Recorder instead of the object that carries
  // it.
  Engine::TemplateOf<Recorder> t([&] {
    auto* go = Engine::GameObject::Create("thing");
    go->AddComponent<Recorder>(log);
    Engine::GameObject::Create("part")->transform()->SetParent(go->transform(), false);
    return go;
  });
  // The position is meant in world space. Under a parent at x = 10 with scale 2 the local position
  // has to become (-4.5, 1, 1.5); taking (1, 2, 3) as local would land at (12, 4, 6).
  Recorder* r = Engine::Instantiate(t, Engine::Vector3{1, 2, 3}, Engine::Euler(0, 90, 0), parent->transform());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->transform()->parent(), parent->transform());
  EXPECT_NEAR(glm::distance(r->transform()->position(), Engine::Vector3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_NEAR(Engine::Angle(r->transform()->rotation(), Engine::Euler(0, 90, 0)), 0.0f, 1e-3f);
  EXPECT_NE(r->transform()->Find("part"), nullptr);
}

TEST_F(Lifecycle, PauseFocusAndQuitReachActiveComponents) {
  Make("a");
  auto* off = Make("off");
  // Deactivated after it has woken, so its silence below comes from being inactive and not from a
  // missing Awake.
  off->SetActive(false);
  Take();
  runtime.SetPaused(true);
  runtime.SetPaused(true);  // no change, no second call
  runtime.SetFocused(false);
  EXPECT_EQ(Take(), (Log{"a.Pause(true)", "a.Focus(false)"}));
}

TEST_F(Lifecycle, FixedStepsFollowGameTimeWithACapPerFrame) {
  struct Physics : Engine::Component {
    int steps = 0;
    float seenDelta = 0.0f;
    float seenTime = 0.0f;
    double seenTimeAsDouble = 0.0;
    void FixedUpdate() override {
      ++steps;
      // Inside FixedUpdate the clock reports the fixed step, 0.02 s, and not the frame's sixtieth.
      seenDelta = Engine::Time::deltaTime();
      seenTime = Engine::Time::time();
      seenTimeAsDouble = Engine::Time::timeAsDouble();
    }
  };
  auto* p = Engine::GameObject::Create("p")->AddComponent<Physics>();
  // 59 frames make 0.983 s, which holds 49 whole steps of 0.02 s, so the last one runs at 0.98 s.
  Frames(59);
  // Both clocks read the fixed step's time inside it (0.98 s; the frame's is 59/60 s).
  EXPECT_NEAR(p->seenTimeAsDouble, 0.98, 1e-6);
  EXPECT_FLOAT_EQ(static_cast<float>(p->seenTimeAsDouble), p->seenTime);
  Frame();  // one second in sixtieths: fifty steps of 0.02 s
  EXPECT_EQ(p->steps, 50);
  EXPECT_FLOAT_EQ(p->seenDelta, 0.02f);
  p->steps = 0;
  Frame(1.0f);  // a long frame catches up at most a third of a second
  // A third of a second holds 16 whole steps (0.32 s). Without the cap the one-second frame would
  // run 50.
  EXPECT_EQ(p->steps, 16);
  p->steps = 0;
  Engine::Time::SetTimeScale(0.0f);
  Frames(10);
  EXPECT_EQ(p->steps, 0);
}

TEST_F(Lifecycle, SubsystemsAreMadeOnceOnFirstUse) {
  struct Counter : Engine::RuntimeSubsystem {
    explicit Counter(Engine::Runtime& r) : id(r.AddFrameHandler(Engine::FramePhase::Render, [this] { ++frames; })) {}
    int id;
    int frames = 0;
  };
  // FindSubsystem only looks and creates nothing. Subsystem creates on its first call and returns
  // the same instance afterwards.
  EXPECT_EQ(runtime.FindSubsystem<Counter>(), nullptr);
  Counter& c = runtime.Subsystem<Counter>();
  EXPECT_EQ(&runtime.Subsystem<Counter>(), &c);
  Frames(3);
  EXPECT_EQ(c.frames, 3);
}

TEST_F(Lifecycle, QueriesFindObjectsAndComponents) {
  auto* root = Make("root");
  auto* mid = Make("mid", root->transform());
  Make("leaf", mid->transform());
  auto* hidden = Make("hidden", root->transform());
  hidden->SetActive(false);
  EXPECT_EQ(Engine::GameObject::Find("leaf"), mid->transform()->GetChild(0)->gameObject());
  EXPECT_EQ(Engine::GameObject::Find("root/mid/leaf"), mid->transform()->GetChild(0)->gameObject());
  EXPECT_EQ(Engine::GameObject::Find("hidden"), nullptr);
  // Counts root, mid and leaf, the starting object included. Passing true adds the inactive
  // "hidden".
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 3u);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 4u);
  // The search upwards begins at the object itself, so leaf's own Recorder wins over those of mid
  // and root.
  EXPECT_EQ(mid->transform()->GetChild(0)->gameObject()->GetComponentInParent<Recorder>()->name(), "leaf");
  EXPECT_EQ(runtime.world().FindObjectsOfType<Recorder>().size(), 3u);
}

}  // namespace
