// A headless run of the default level through the loading scene, checked against the fixed
// points of its timeline.
#include <algorithm>

#include "PlayTestSupport.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "game/play/level/PlayScenes.h"
#include "game/play/run/RunTimeline.h"

using namespace PlayTest;
using Kind = TimelineEvent::Kind;

class GameRun : public PlayFixture {};

TEST_F(GameRun, DefaultLevelPlaysItsTimeline) {
  Engine::Random::InitState(3);
  PlayScenes::Register(LoadLevelFile(LevelPath("default", COPTER_TEST_ASSETS_DIR)));
  RunTimeline timeline(runtime);
  double gameStart = -1.0;
  auto token = Engine::SceneManager::sceneLoaded() += [&](Engine::Scene* scene) {
    if (scene->name() == "Game") gameStart = Engine::Time::timeAsDouble();
  };
  runtime.Boot("Loading");
  // 9 s of play: the first missile, the resumed gun, and two automatic missiles.
  while (gameStart < 0.0 || Engine::Time::timeAsDouble() < gameStart + 9.0) Frame();
  Engine::SceneManager::sceneLoaded() -= token;

  const auto& events = timeline.events();
  auto all = [&](Kind kind) {
    std::vector<TimelineEvent> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out), [kind](const TimelineEvent& e) { return e.kind == kind; });
    return out;
  };
  const double frame = 1.0 / 60.0;
  const auto first = all(Kind::FirstLaunch);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NEAR(first[0].time - gameStart, 2.0, 2 * frame);

  const auto shots = all(Kind::Shot);
  ASSERT_GE(shots.size(), 10u);
  EXPECT_GE(shots.front().time - gameStart, 5.1);
  EXPECT_LE(shots.front().time - gameStart, 5.3 + 2 * frame);

  // Every fifth shot launches a missile in the same frame.
  const auto launches = all(Kind::Launch);
  ASSERT_GE(launches.size(), 2u);
  for (std::size_t i = 0; i < launches.size(); ++i) EXPECT_EQ(launches[i].frame, shots[5 * i + 4].frame) << i;

  const auto blasts = all(Kind::Blast);
  EXPECT_GE(blasts.size(), 2u);
  const auto taps = all(Kind::Tap);
  ASSERT_GE(taps.size(), 3u);
  EXPECT_NEAR(taps[0].time - gameStart, 1.5, 2 * frame);
  EXPECT_NEAR(taps[1].time - gameStart, 2.0 + 2.75, 3 * frame);

  const RunTimeline::Summary summary = timeline.summary();
  EXPECT_GE(summary.cubes, 8000u);
  EXPECT_EQ(summary.barRise, 0.0f);
  EXPECT_LT(summary.bar, 1.0f);
  EXPECT_GT(summary.coinBursts, 5);
  EXPECT_GT(summary.coinCounter, 0);
  EXPECT_FALSE(summary.wallet.empty());
  EXPECT_LT(summary.standing, summary.cubes);
  // The level keeps loose cubes from colliding with one another.
  const int cubeLayer = Engine::LayerMask::NameToLayer("CubeMask");
  ASSERT_GE(cubeLayer, 0);
  EXPECT_TRUE(Engine::Physics::GetIgnoreLayerCollision(cubeLayer, cubeLayer));
}
