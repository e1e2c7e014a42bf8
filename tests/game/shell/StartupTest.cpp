// Start-up components: single-instance rules, run-wide settings, the kit's start.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/ui/Image.h"
#include "game/shell/scenes/ShellScenes.h"
#include "game/shell/startup/CameraController.h"
#include "game/shell/startup/InitScene.h"
#include "game/shell/startup/GameManager.h"
#include "game/shell/startup/SceneAnchors.h"
#include "game/shell/startup/ZelSDKInit.h"
#include "kit/facade/ZelSDK.h"

namespace {

// Fixture that registers two scenes whose builders run when the scene is loaded. "First" is an
// ordinary start with a manager, the kit starter and one camera; "Again" brings a further manager
// and two competing cameras. The kit keeps static state that outlives a test, so it is reset
// before and after each one.
class Startup : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests();
    Engine::SceneManager::RegisterScene("First", [](Engine::Scene&) {
      auto* go = Engine::GameObject::Create("Managers");
      go->AddComponent<GameManager>();
      go->AddComponent<ZelSDKInit>();
      Engine::GameObject::Create("Camera")->AddComponent<CameraController>();
    });
    Engine::SceneManager::RegisterScene("Again", [](Engine::Scene&) {
      Engine::GameObject::Create("Managers again")->AddComponent<GameManager>();
      Engine::GameObject::Create("Camera")->AddComponent<CameraController>();
      Engine::GameObject::Create("Second camera")->AddComponent<CameraController>();
    });
  }
  void TearDown() override { Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests(); }
};

TEST_F(Startup, FirstGameManagerFixesTheRunSettingsAndSurvives) {
  runtime.Boot("First");
  GameManager* manager = GameManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(Engine::Application::targetFrameRate(), 60);
  EXPECT_EQ(Engine::Screen::sleepTimeout(), Engine::SleepTimeout::NeverSleep);
  // Being moved to this scene is what lets the manager outlive later scene loads.
  EXPECT_EQ(manager->gameObject()->scene()->name(), "DontDestroyOnLoad");
  EXPECT_NE(Vantorq::HyperCasual::ZelSDK::Instance(), nullptr);
}

TEST_F(Startup, ASecondGameManagerRemovesOnlyItselfAndChangesNothing) {
  runtime.Boot("First");
  GameManager* manager = GameManager::Instance();
  Engine::Application::SetTargetFrameRate(30);  // would be reset if the newcomer applied settings
  Engine::SceneManager::LoadScene("Again");
  Frame();
  EXPECT_EQ(GameManager::Instance(), manager);
  // One manager component is left although the newcomer's object still exists, so only the
  // component was removed.
  EXPECT_EQ(runtime.world().FindObjectsOfType<GameManager>().size(), 1u);
  EXPECT_NE(Engine::GameObject::Find("Managers again"), nullptr);  // its object stays
  EXPECT_EQ(Engine::Application::targetFrameRate(), 30);
}

TEST_F(Startup, ASecondCameraControllerTakesItsWholeObject) {
  // Booting straight into "Again" makes both cameras newcomers; the one created first wins.
  runtime.Boot("Again");
  Frame();
  EXPECT_NE(CameraController::Instance(), nullptr);
  EXPECT_EQ(CameraController::Instance()->gameObject()->name(), "Camera");
  EXPECT_EQ(Engine::GameObject::Find("Second camera"), nullptr);
  // It does not survive a scene load: the next scene's controller takes over.
  Engine::SceneManager::LoadScene("First");
  EXPECT_EQ(CameraController::Instance()->gameObject()->scene()->name(), "First");
}

TEST_F(Startup, TheKitStartsOnceFromTheFirstScene) {
  runtime.Boot("First");
  // A second starter on a later object must find the kit already running and create nothing.
  Engine::GameObject::Create("late")->AddComponent<ZelSDKInit>();
  Frame();
  EXPECT_EQ(runtime.world().FindObjectsOfType<Vantorq::HyperCasual::ZelSDK>().size(), 1u);
}

TEST_F(Startup, LoadingBarRisesToNinetyThenTheGameSceneReplacesTheLoadingScene) {
  ShellScenes::Register();
  runtime.Boot(ShellScenes::kLoading);
  InitScene* loader = runtime.world().FindObjectsOfType<InitScene>().front();
  // References are used because the scene switch destroys both the bar and the loader; they turn
  // false instead of dangling.
  Engine::Ref<Engine::UI::Image> bar = loader->image.get();
  Engine::Ref<InitScene> loaderRef = loader;
  std::vector<float> fills;
  int frame = 0;
  // The loop normally ends when the loader is destroyed with its scene. The limit of 20 frames
  // stops it if the switch never happens.
  while (loaderRef && frame < 20) {
    Frame();
    ++frame;
    // The bar is already gone after the fourth frame, so four frames leave only three recorded
    // values.
    if (bar) fills.push_back(bar->fillAmount());
  }
  EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), "Game");
  EXPECT_NE(GameManager::Instance(), nullptr);  // survived the switch
  // Frame 1 waits, frame 2 starts the load at 0, frame 3 reaches 0.9 and allows activation,
  // frame 4 activates: the bar never shows more than the reported progress, never 1.
  EXPECT_EQ(fills, (std::vector<float>{0.0f, 0.0f, 0.9f}));
  EXPECT_EQ(frame, 4);
}

TEST_F(Startup, AnUnknownSceneNameLeavesTheLoadingBarWhereItIs) {
  Engine::ScopedLogCapture log;
  auto* canvas = Engine::GameObject::Create("LoadingCanvas");
  auto* bar = canvas->AddComponent<Engine::UI::Image>();
  // A value that is neither the 0 at which a load starts nor the 0.9 it reaches, so any write to
  // the bar would show.
  bar->SetFillAmount(0.4f);
  auto* loader = canvas->AddComponent<InitScene>();
  loader->image = bar;
  loader->sceneName = "NoSuchScene";
  for (int frame = 0; frame < 10; ++frame) {
    Frame();
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.4f) << "frame " << frame;
  }
  // A single error over ten frames shows that the failed load is not retried every frame.
  EXPECT_EQ(log->Messages(Engine::LogType::Error).size(), 1u);  // the engine's, once
}

TEST_F(Startup, UIManagerPointsAtTheScreens) {
  auto* go = Engine::GameObject::Create("UI");
  auto* ui = go->AddComponent<UIManager>();
  ui->StartCanvas = go->AddComponent<StartCanvas>();
  ui->EndCanvas = go->AddComponent<EndCanvas>();
  EXPECT_TRUE(ui->StartCanvas);
  // This screen was never assigned, and an unassigned reference tests as false.
  EXPECT_FALSE(ui->GamePlayCanvas);
}

}  // namespace
