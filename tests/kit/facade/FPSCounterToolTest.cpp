// The frame-rate counter: the smoothed rate follows real frame time every frame, the shown
// value refreshes by game time, and the label sits in the lower right corner in a window only.
#include <gtest/gtest.h>

#include <vector>

#include "EngineTestSupport.h"
#include "ToolTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/runtime/Time.h"
#include "kit/facade/tools/FPSCounter.h"

namespace {

using Vantorq::HyperCasual::FPSCounter;

class FPSCounterCounting : public EngineTest::EngineFixture {};

// At 8 frames a second the average climbs as 8 - 7 * 0.9^n; the shown rate takes it in the
// frame after 0.4 s of game time have gathered (frames 5 and 10).
TEST_F(FPSCounterCounting, SmoothsEachFrameAndRefreshesAfterTheRefreshPeriod) {
  auto* counter = Engine::GameObject::Create("fpsCounter")->AddComponent<FPSCounter>();
  Frame(0.125f);
  EXPECT_FLOAT_EQ(counter->_averageFps, 1.7f);
  std::vector<int> shown{counter->fps};
  for (int i = 1; i < 10; ++i) {
    Frame(0.125f);
    shown.push_back(counter->fps);
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 0, 0, 4, 4, 4, 4, 4, 6}));
}

// With the game paused (time scale 0) the average still follows the real frames, but the shown
// rate waits for game time.
TEST_F(FPSCounterCounting, RefreshWaitsForGameTimeWhileTheAverageFollowsRealTime) {
  auto* counter = Engine::GameObject::Create("fpsCounter")->AddComponent<FPSCounter>();
  Engine::Time::SetTimeScale(0.0f);
  Frames(30, 0.125f);
  EXPECT_EQ(counter->fps, 0);
  EXPECT_NEAR(counter->_averageFps, 7.70f, 0.01f);
  Engine::Time::SetTimeScale(1.0f);
  Frames(4, 0.125f);
  EXPECT_EQ(counter->fps, 0);
  Frame(0.125f);
  EXPECT_EQ(counter->fps, 8);
}

TEST_F(FPSCounterCounting, DrawsNothingHeadless) {
  Engine::GameObject::Create("fpsCounter")->AddComponent<FPSCounter>();
  Frames(30, 0.125f);
  const auto* gui = runtime.FindSubsystem<Engine::UI::ImmediateGui>();
  EXPECT_TRUE(gui == nullptr || gui->lastFrame().items().empty());
}

class FPSCounterInWindow : public ToolTest::WindowFixture {};

TEST_F(FPSCounterInWindow, DrawsTheRateInTheLowerRightCornerUntilDestroyed) {
  auto* go = Engine::GameObject::Create("fpsCounter");
  go->AddComponent<FPSCounter>();
  for (int i = 0; i < 10; ++i) Frame(0.125f);
  const auto label = DrawnButton("6");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->rect, (Engine::Rect{800.0f, 1800.0f, 200.0f, 200.0f}));
  Engine::Object::Destroy(go);
  Frame();
  Frame();
  EXPECT_TRUE(Drawn().empty());
}

}  // namespace
