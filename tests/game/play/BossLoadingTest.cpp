// The boss is built and woken a slice per loading frame, held apart from the loading scene,
// and then stands in the game scene exactly as a boss built at once.
#include <string>
#include <vector>

#include "PlayTestSupport.h"
#include "engine/runtime/World.h"
#include "engine/scene/SceneManager.h"
#include "game/play/level/BossBuilder.h"
#include "game/play/level/PlayScenes.h"
#include "game/shell/scenes/ShellScenes.h"
#include "game/shell/startup/InitScene.h"
#include "kit/facade/ZelSDK.h"

using namespace PlayTest;

namespace {

class BossLoading : public PlayFixture {
 protected:
  BossLoading() { Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests(); }
  ~BossLoading() override { Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests(); }
};

// Two overlapping blocks (their shared cells once) and a joint: more cubes than one loading
// frame makes.
Level TwoBlockLevel() {
  Level level;
  level.blocks.push_back({{-10, 0, -10}, {20, 10, 20}, {0.6f, 0.5f, 0.4f, 1.0f}});
  level.blocks.push_back({{-2, 8, -2}, {4, 4, 4}, {0.2f, 0.3f, 0.9f, 1.0f}});
  level.joints.push_back({{-10, 9, -10}, {20, 1, 1}});
  level.pathPoints = {{0.0f, 5.0f, -30.0f}, {30.0f, 5.0f, 0.0f}, {0.0f, 5.0f, 30.0f}, {-30.0f, 5.0f, 0.0f}};
  return level;
}

struct Part {
  std::string name;
  int layer;
  Engine::Vector3 position, scale;
  bool trigger;
  Engine::Vector3 colliderSize;
  Engine::Color color;
  bool operator==(const Part&) const = default;
};

std::vector<Part> Parts(Engine::GameObject& boss) {
  std::vector<Part> parts;
  for (Engine::Transform* child : boss.transform()->children()) {
    Engine::GameObject* go = child->gameObject();
    const auto* box = go->GetComponent<Engine::BoxCollider>();
    const auto* renderer = go->GetComponent<Engine::MeshRenderer>();
    parts.push_back({go->name(), go->layer(), child->position(), child->localScale(), box && box->isTrigger(),
                     box ? box->size() : Engine::Vector3(0.0f), renderer ? renderer->material.color : Engine::Color{}});
  }
  return parts;
}

}  // namespace

TEST_F(BossLoading, BossIsBuiltOverTheLoadingFramesAndJoinsTheGameScene) {
  const Level level = TwoBlockLevel();
  PlayScenes::Register(level);
  runtime.Boot(ShellScenes::kLoading);
  std::vector<float> fills;
  std::vector<std::size_t> inWorld;  // boss colliders in the physics world, frame by frame
  for (int i = 0; i < 600 && Engine::SceneManager::GetActiveScene()->name() != ShellScenes::kGame; ++i) {
    for (InitScene* loader : runtime.world().FindObjectsOfType<InitScene>())
      if (Engine::UI::Image* bar = loader->image) fills.push_back(bar->fillAmount());
    inWorld.push_back(
        Engine::Physics::OverlapBox({0.0f, 5.0f, 0.0f}, Engine::Vector3(30.0f), Engine::IdentityRotation()).size());
    // The game scene is not there yet: the loading scene is the only one.
    EXPECT_EQ(BossCubeManager::Instance.get(), nullptr);
    EXPECT_EQ(Engine::SceneManager::sceneCount(), 1);
    Frame();
  }
  ASSERT_EQ(Engine::SceneManager::GetActiveScene()->name(), ShellScenes::kGame);

  // The cubes wake a slice per loading frame, not all in one.
  int growingFrames = 0;
  for (std::size_t i = 1; i < inWorld.size(); ++i) {
    EXPECT_LE(inWorld[i], inWorld[i - 1] + BossBuilder::kCubesPerLoadingFrame + 1) << "frame " << i;
    if (inWorld[i] > inWorld[i - 1]) ++growingFrames;
  }
  EXPECT_GE(growingFrames, 4);
  EXPECT_EQ(inWorld.back(), 20u * 10u * 20u + 4u * 4u * 4u - 4u * 2u * 4u + 1u);

  // The bar moves in the frames that build the boss: at least one step inside the staging half.
  int stagingSteps = 0;
  for (std::size_t i = 1; i < fills.size(); ++i) {
    EXPECT_GE(fills[i], fills[i - 1]);
    if (fills[i] > fills[i - 1] && fills[i] > 0.45f && fills[i] < 0.9f) ++stagingSteps;
  }
  EXPECT_GE(stagingSteps, 2);

  BossCubeManager* manager = BossCubeManager::Instance;
  ASSERT_NE(manager, nullptr);
  Engine::GameObject* staged = manager->boss;
  ASSERT_NE(staged, nullptr);
  EXPECT_EQ(staged->scene(), Engine::SceneManager::GetActiveScene());
  EXPECT_TRUE(staged->activeInHierarchy());

  // Every standing cube is in the physics world now.
  EXPECT_EQ(Engine::Physics::OverlapBox(level.CellPosition(0, 5, 0), Engine::Vector3(0.1f), Engine::IdentityRotation()).size(), 1u);

  auto* other = Engine::GameObject::Create("Reference")->AddComponent<BossCubeManager>();
  Engine::GameObject* direct = GameScene::BuildBoss(level, *other);
  const std::vector<Part> stagedParts = Parts(*staged);
  const std::vector<Part> directParts = Parts(*direct);
  EXPECT_EQ(stagedParts.size(), 20u * 10u * 20u + 4u * 4u * 4u - 4u * 2u * 4u + 1u);
  ASSERT_EQ(stagedParts.size(), directParts.size());
  for (std::size_t i = 0; i < stagedParts.size(); ++i) ASSERT_EQ(stagedParts[i], directParts[i]) << "part " << i;
  EXPECT_TRUE(stagedParts.front().trigger);  // awake: the cube stands as a trigger
}

TEST(BossBuilderSlices, SlicesMakeTheSameBossAsOneGo) {
  const Level level = TwoBlockLevel();
  for (const std::size_t slice : {std::size_t{1}, std::size_t{7}, BossBuilder::kCubesPerLoadingFrame}) {
    EngineTest::TempFolder folder;
    Engine::Runtime runtime(EngineTest::TestOptions(folder.path()));
    BossBuilder sliced(level, false);
    int steps = 0;
    while (!sliced.Step(slice)) {
      ++steps;
      ASSERT_LT(sliced.progress(), 1.0f);
    }
    EXPECT_EQ(sliced.progress(), 1.0f);
    EXPECT_EQ(steps, static_cast<int>((4032 + slice - 1) / slice) - 1) << slice;
    BossBuilder whole(level, false);
    EXPECT_TRUE(whole.Step(1u << 20));
    EXPECT_EQ(Parts(*sliced.boss()), Parts(*whole.boss())) << slice;
  }
}
