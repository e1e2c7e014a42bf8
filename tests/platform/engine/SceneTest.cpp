// Scenes: loading, replacement, survivors, background loads with the 0.9 stop, start-up hooks.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "EngineTestSupport.h"

namespace {

using EngineTest::EngineFixture;
using EngineTest::Recorder;
using Log = std::vector<std::string>;

class Scenes : public EngineFixture {
 protected:
  void SetUp() override {
    Engine::SceneManager::RegisterScene("Menu", [this](Engine::Scene&) {
      Engine::GameObject::Create("menu")->AddComponent<Recorder>(log);
    });
    Engine::SceneManager::RegisterScene("Game", [this](Engine::Scene&) {
      Engine::GameObject::Create("game")->AddComponent<Recorder>(log);
    });
  }
};

TEST_F(Scenes, LoadingReplacesTheSceneAndKeepsSurvivors) {
  std::vector<std::string> loaded;
  Engine::SceneManager::sceneLoaded() += [&](Engine::Scene* s) { loaded.push_back(s->name()); };
  runtime.Boot("Menu");
  auto* keeper = Engine::GameObject::Create("keeper");
  keeper->AddComponent<Recorder>(log);
  Engine::Object::DontDestroyOnLoad(keeper);
  Frame();
  Take();

  Engine::SceneManager::LoadScene("Game");
  EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), "Game");
  EXPECT_EQ(Take(), (Log{"menu.OnDisable", "menu.OnDestroy", "game.Awake", "game.OnEnable"}));
  EXPECT_EQ(Engine::GameObject::Find("keeper"), keeper);
  EXPECT_EQ(Engine::GameObject::Find("menu"), nullptr);
  EXPECT_EQ(keeper->scene()->name(), "DontDestroyOnLoad");
  EXPECT_EQ(loaded, (std::vector<std::string>{"Menu", "Game"}));
}

TEST_F(Scenes, DontDestroyOnLoadNeedsARootObject) {
  runtime.Boot("Menu");
  auto* parent = Engine::GameObject::Create("parent");
  auto* child = Engine::GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  Engine::ScopedLogCapture capture;
  Engine::Object::DontDestroyOnLoad(child);
  EXPECT_TRUE(capture->Contains(Engine::LogType::Warning, "only works for root GameObjects"));
  Engine::SceneManager::LoadScene("Game");
  EXPECT_EQ(Engine::GameObject::Find("child"), nullptr);
}

TEST_F(Scenes, LoadRequestedDuringAFrameHappensAtItsEnd) {
  struct Switcher : Engine::Component {
    void Update() override { Engine::SceneManager::LoadScene("Game"); }
  };
  runtime.Boot("Menu");
  Engine::GameObject::Create("switch")->AddComponent<Switcher>();
  Frame();  // the switcher starts and asks in this frame
  const Log got = Take();
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[got.size() - 5], "menu.LateUpdate");
  EXPECT_EQ(got.back(), "game.OnEnable");
}

TEST_F(Scenes, BackgroundLoadStopsAtNinetyPercentUntilAllowed) {
  runtime.Boot("Menu");
  auto op = Engine::SceneManager::LoadSceneAsync("Game");
  op->SetAllowSceneActivation(false);
  EXPECT_FLOAT_EQ(op->progress(), 0.0f);
  Frames(5);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_NE(Engine::GameObject::Find("menu"), nullptr);

  bool completed = false;
  op->completed += [&](Engine::AsyncOperation&) { completed = true; };
  op->SetAllowSceneActivation(true);
  Frame();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(Engine::GameObject::Find("menu"), nullptr);
  EXPECT_NE(Engine::GameObject::Find("game"), nullptr);
}

// A scene whose building starts more background loads: they queue behind, one a frame.
TEST_F(Scenes, LoadsStartedWhileAnotherActivatesFollowInOrder) {
  std::vector<std::string> built;
  for (const char* name : {"Second", "Third"})
    Engine::SceneManager::RegisterScene(name, [&built, name](Engine::Scene&) { built.push_back(name); });
  Engine::SceneManager::RegisterScene("First", [&built](Engine::Scene&) {
    built.push_back("First");
    Engine::SceneManager::LoadSceneAsync("Second");
    Engine::SceneManager::LoadSceneAsync("Third");
  });
  runtime.Boot("Menu");
  auto first = Engine::SceneManager::LoadSceneAsync("First");
  for (int i = 0; i < 20 && built.size() < 3; ++i) Frame();
  EXPECT_TRUE(first->isDone());
  EXPECT_EQ(built, (std::vector<std::string>{"First", "Second", "Third"}));
}

// The loading-bar pattern: the routine that drives the load dies with the scene it replaces.
TEST_F(Scenes, LoadingRoutineFillsToNinetyAndAllowsActivationInThatFrame) {
  struct Loader : Engine::Component {
    std::vector<float> fills;
    int allowedAtFrame = -1;
    void Start() override { StartCoroutine(Load()); }
    Engine::Routine Load() {
      co_await Engine::NextFrame();
      auto op = Engine::SceneManager::LoadSceneAsync("Game");
      op->SetAllowSceneActivation(false);
      while (!op->isDone()) {
        fills.push_back(op->progress());
        if (op->progress() >= 0.9f && allowedAtFrame < 0) {
          op->SetAllowSceneActivation(true);
          allowedAtFrame = Engine::Time::frameCount();
        }
        co_await Engine::NextFrame();
      }
    }
  };
  std::vector<float>* fills = nullptr;
  int* allowedAt = nullptr;
  Engine::SceneManager::RegisterScene("Loading", [&](Engine::Scene&) {
    auto* loader = Engine::GameObject::Create("loader")->AddComponent<Loader>();
    fills = &loader->fills;
    allowedAt = &loader->allowedAtFrame;
  });
  runtime.Boot("Loading");
  Engine::Ref<Engine::GameObject> loaderObject = Engine::GameObject::Find("loader");
  std::vector<float> seen;
  int allowed = -1;
  for (int i = 0; i < 10 && loaderObject; ++i) {
    Frame();
    if (loaderObject) {
      seen = *fills;
      allowed = *allowedAt;
    }
  }
  EXPECT_FALSE(loaderObject);
  EXPECT_NE(Engine::GameObject::Find("game"), nullptr);
  ASSERT_FALSE(seen.empty());
  for (float f : seen) EXPECT_LE(f, 0.9f);
  EXPECT_FLOAT_EQ(seen.back(), 0.9f);
  EXPECT_EQ(allowed, 3);  // first frame: wait; second: start at 0; third: 0.9 and allowed
}

TEST_F(Scenes, BackgroundPreparationReportsProgress) {
  std::mutex m;
  std::condition_variable cv;
  bool reported = false;
  bool release = false;
  Engine::SceneManager::RegisterScene(
      "Slow", [](Engine::Scene&) { Engine::GameObject::Create("slow"); },
      [&](Engine::LoadProgress& progress) {
        progress.Report(0.5f);
        std::unique_lock lock(m);
        reported = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
      });
  runtime.Boot("Menu");
  auto op = Engine::SceneManager::LoadSceneAsync("Slow");
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return reported; });
  }
  Frame();
  EXPECT_FLOAT_EQ(op->progress(), 0.45f);
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // The preparing thread needs a moment to wake up: frames go on for up to 10 s of wall time.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!op->isDone() && std::chrono::steady_clock::now() < giveUp) {
    Frame();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(op->isDone());
  EXPECT_NE(Engine::GameObject::Find("slow"), nullptr);
}

// A scene staged over three frames: each frame adds one part under an inactive root; the
// build switches the root on. Nothing of the parts wakes until then, the current scene plays
// on, and the parts join the new scene and wake in the order they were made.
class StagedScenes : public Scenes {
 protected:
  void SetUp() override {
    Scenes::SetUp();
    Engine::SceneManager::RegisterScene(
        "Staged",
        [this](Engine::Scene&) {
          if (Engine::GameObject* held = root) held->SetActive(true);
          Engine::GameObject::Create("built")->AddComponent<Recorder>(log);
          root = nullptr;
        },
        {},
        [this](Engine::LoadProgress& progress) {
          if (!root) {
            root = Engine::GameObject::Create("root");
            root->SetActive(false);
          }
          Engine::GameObject* part = Engine::GameObject::Create("part" + std::to_string(++parts));
          part->transform()->SetParent(root->transform(), false);
          part->AddComponent<Recorder>(log);
          progress.Report(static_cast<float>(parts) / 3.0f);
          return parts == 3;
        });
  }
  Engine::Ref<Engine::GameObject> root;
  int parts = 0;
};

TEST_F(StagedScenes, StageRunsOverFramesBehindTheCurrentScene) {
  runtime.Boot("Menu");
  Take();
  auto op = Engine::SceneManager::LoadSceneAsync("Staged");
  op->SetAllowSceneActivation(false);
  // Preparation is the first half of the bar, the stage's share the second.
  const float expected[] = {0.45f, 0.6f, 0.75f, 0.9f, 0.9f};
  for (const float progress : expected) {
    Frame();
    EXPECT_FLOAT_EQ(op->progress(), progress) << "after part " << parts;
    EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), "Menu");
    EXPECT_EQ(Engine::SceneManager::sceneCount(), 1);
    EXPECT_EQ(Engine::SceneManager::GetSceneByName("Staged"), nullptr);
  }
  EXPECT_EQ(parts, 3);
  EXPECT_FALSE(op->isDone());
  for (const std::string& line : Take()) EXPECT_EQ(line.rfind("part", 0), std::string::npos) << line;

  op->SetAllowSceneActivation(true);
  Frame();
  ASSERT_TRUE(op->isDone());
  Engine::Scene* scene = Engine::SceneManager::GetActiveScene();
  EXPECT_EQ(scene->name(), "Staged");
  EXPECT_EQ(Engine::SceneManager::sceneCount(), 1);
  EXPECT_EQ(Engine::GameObject::Find("menu"), nullptr);
  ASSERT_NE(Engine::GameObject::Find("part2"), nullptr);
  EXPECT_EQ(Engine::GameObject::Find("part2")->scene(), scene);
  EXPECT_EQ(scene->rootCount(), 2);  // the staged root and the built object
  Log awake;  // the new scene's lines, without the menu's goodbyes
  for (const std::string& line : Take())
    if (line.rfind("menu.", 0) == std::string::npos && awake.size() < 8) awake.push_back(line);
  EXPECT_EQ(awake, (Log{"part1.Awake", "part1.OnEnable", "part2.Awake", "part2.OnEnable", "part3.Awake",
                        "part3.OnEnable", "built.Awake", "built.OnEnable"}));
}

TEST_F(StagedScenes, LoadAtOnceSkipsTheStage) {
  runtime.Boot("Staged");
  EXPECT_EQ(parts, 0);
  EXPECT_NE(Engine::GameObject::Find("built"), nullptr);
  EXPECT_EQ(Engine::GameObject::Find("root"), nullptr);
}

TEST_F(Scenes, UnknownSceneLogsAnErrorAndNeverCompletes) {
  runtime.Boot("Menu");
  Engine::ScopedLogCapture capture;
  auto op = Engine::SceneManager::LoadSceneAsync("Nowhere");
  Engine::SceneManager::LoadScene("Nowhere");
  Frames(3);
  EXPECT_FALSE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 0.0f);
  EXPECT_EQ(capture->Messages(Engine::LogType::Error).size(), 2u);
  EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), "Menu");
}

TEST_F(Scenes, CreatedSceneSitsBesideTheLoadedOne) {
  runtime.Boot("Menu");
  Engine::Scene* extra = Engine::SceneManager::CreateScene("Core");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(Engine::SceneManager::sceneCount(), 2);
  EXPECT_EQ(Engine::SceneManager::GetSceneByName("Core"), extra);
  EXPECT_EQ(Engine::SceneManager::CreateScene("Core"), nullptr);
  Engine::SceneManager::LoadScene("Game");
  EXPECT_EQ(Engine::SceneManager::GetSceneByName("Core"), nullptr);
}

TEST_F(Scenes, StartupHooksRunAroundTheFirstScene) {
  runtime.AddStartupHook(Engine::StartupHook::AfterSceneLoad, [this] { log.push_back("after"); });
  runtime.AddStartupHook(Engine::StartupHook::BeforeSceneLoad, [this] { log.push_back("before"); });
  runtime.Boot("Menu");
  Frame();
  EXPECT_EQ(Take(), (Log{"before", "menu.Awake", "menu.OnEnable", "after", "menu.Start", "menu.Update",
                         "menu.LateUpdate"}));
}

}  // namespace
