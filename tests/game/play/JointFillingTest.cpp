// Filling all joints of a built boss in one pass: the same lists as each joint's own query,
// and work that follows the cubes found even with tens of thousands of joints.
#include <random>

#include "PlayTestSupport.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/boss/JointFilling.h"

using namespace PlayTest;

namespace {

std::vector<Engine::Ref<BossCubeJoint>> JointsOf(Engine::GameObject& boss) {
  std::vector<Engine::Ref<BossCubeJoint>> joints;
  for (BossCubeJoint* j : boss.GetComponentsInChildren<BossCubeJoint>()) joints.emplace_back(j);
  return joints;
}

std::vector<BossCube*> ListOf(const BossCubeJoint& joint) {
  std::vector<BossCube*> cubes;
  for (const auto& cube : joint.JointedCubeList) cubes.push_back(cube.get());
  return cubes;
}

// Overlapping blocks and joints of every size, some joints reaching past the blocks.
Level SeededLevel(unsigned seed) {
  std::mt19937 random(seed);
  auto between = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  Level level;
  level.cubeSize = std::array{0.5f, 0.7f, 1.3f}[static_cast<std::size_t>(between(0, 2))];
  level.bossPosition = {static_cast<float>(between(-50, 50)) * 0.37f, static_cast<float>(between(0, 20)), 3.1f};
  for (int i = between(3, 6); i > 0; --i)
    level.blocks.push_back({{between(-6, 6), between(-6, 6), between(-6, 6)}, {between(1, 6), between(1, 6), between(1, 6)}});
  for (int i = between(20, 40); i > 0; --i)
    level.joints.push_back({{between(-8, 8), between(-8, 8), between(-8, 8)}, {between(1, 8), between(1, 8), between(1, 8)}});
  return level;
}

class JointFillingLevels : public PlayFixture, public ::testing::WithParamInterface<unsigned> {};

}  // namespace

TEST_P(JointFillingLevels, GivesEveryJointTheListOfItsOwnQuery) {
  const Level level = SeededLevel(GetParam());
  auto* manager = Engine::GameObject::Create("BossCubeManager")->AddComponent<BossCubeManager>();
  Engine::GameObject* boss = GameScene::BuildBoss(level, *manager);
  const std::vector<Engine::Ref<BossCubeJoint>> joints = JointsOf(*boss);
  ASSERT_EQ(joints.size(), level.joints.size());
  // Moved and hidden cubes as well: a few knocked loose and flying, one hidden, one shifted
  // off its cell, and a joint off its centre.
  std::vector<BossCube*> cubes = boss->GetComponentsInChildren<BossCube>();
  std::mt19937 random(GetParam());
  for (int i = 0; i < 6; ++i) {
    BossCube* cube = cubes[std::uniform_int_distribution<std::size_t>(0, cubes.size() - 1)(random)];
    cube->Interact(level.bossPosition, 5.0f);
  }
  cubes[cubes.size() / 3]->gameObject()->SetActive(false);
  cubes[cubes.size() / 2]->transform()->SetPosition(cubes[cubes.size() / 2]->transform()->position() +
                                                   Engine::Vector3(level.cubeSize * 0.3f));
  joints[1]->centerOffset = Engine::Vector3(level.cubeSize * 0.6f, 0.0f, -level.cubeSize * 1.7f);
  Frames(10);

  const JointFilling filling = FillJointLists(joints);
  EXPECT_EQ(filling.joints, joints.size());
  std::vector<std::vector<BossCube*>> together;
  std::size_t listed = 0;
  for (const auto& joint : joints) {
    together.push_back(ListOf(*joint));
    listed += joint->JointedCubeList.size();
  }
  EXPECT_EQ(filling.listed, listed);
  EXPECT_GT(listed, joints.size());  // the level ties real groups of cubes together

  for (std::size_t i = 0; i < joints.size(); ++i) {
    joints[i]->FillList();
    EXPECT_EQ(ListOf(*joints[i]), together[i]) << "joint " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, JointFillingLevels, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

class JointFillingScale : public PlayFixture {};

TEST_F(JointFillingScale, TwentyThousandJointsEachLookOnlyAtTheirNeighbours) {
  Level level;
  level.blocks.push_back({{0, 0, 0}, {50, 20, 20}});
  for (int x = 0; x < 50; ++x)
    for (int y = 0; y < 20; ++y)
      for (int z = 0; z < 20; ++z) level.joints.push_back({{x, y, z}, {2, 2, 2}});
  auto* manager = Engine::GameObject::Create("BossCubeManager")->AddComponent<BossCubeManager>();
  Engine::GameObject* boss = GameScene::BuildBoss(level, *manager);
  const std::vector<Engine::Ref<BossCubeJoint>> joints = JointsOf(*boss);
  ASSERT_EQ(joints.size(), 20'000u);

  const JointFilling filling = FillJointLists(joints);
  EXPECT_EQ(filling.cubeColliders, 20'000u);
  // A joint inside the block ties 2 × 2 × 2 cubes, one on a face of the block fewer.
  std::size_t full = 0;
  for (const auto& joint : joints) full += joint->JointedCubeList.size() == 8 ? 1 : 0;
  EXPECT_EQ(full, 49u * 19u * 19u);
  EXPECT_EQ(filling.listed, 99u * 39u * 39u);  // per axis: 2 cubes from each cell but the last, 1 from it
  // Every joint meets only the cubes around it: a few dozen candidates, where a query meeting
  // every other joint or cube would look at 20,000 each (400 million in all).
  EXPECT_LE(filling.candidates, 64u * joints.size());
  EXPECT_LE(filling.candidates, 8u * filling.listed);

  // The lists hold the cubes of the joint's cells, in the order the cubes were made.
  const std::vector<BossCube*> cubes = boss->GetComponentsInChildren<BossCube>();
  auto cubeAt = [&](int x, int y, int z) { return cubes[static_cast<std::size_t>((x * 20 + y) * 20 + z)]; };
  const BossCubeJoint& inner = *joints[static_cast<std::size_t>((10 * 20 + 5) * 20 + 7)];
  EXPECT_EQ(ListOf(inner), (std::vector<BossCube*>{cubeAt(10, 5, 7), cubeAt(10, 5, 8), cubeAt(10, 6, 7), cubeAt(10, 6, 8),
                                                   cubeAt(11, 5, 7), cubeAt(11, 5, 8), cubeAt(11, 6, 7), cubeAt(11, 6, 8)}));
  const BossCubeJoint& corner = *joints.back();
  EXPECT_EQ(ListOf(corner), (std::vector<BossCube*>{cubeAt(49, 19, 19)}));
}
