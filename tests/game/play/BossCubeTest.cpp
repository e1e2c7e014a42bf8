// Boss cubes, joints, the manager's demolition share and the bar with its coin burst.
#include <cmath>

#include "PlayTestSupport.h"
#include "game/play/boss/BossCubeJoint.h"

using namespace PlayTest;

// Follows boss cubes from standing, through being hit or glued to a centre, to their share in the
// progress bar. Cubes are made one by one and listed by the manager; SetDemolitionProgress turns
// the demolished and listed counts into a bar value and later a coin burst. The tests step a fixed
// number of frames at 60 per second, so a count of frames stands for a time.
class BossCubes : public PlayFixture {};

TEST_F(BossCubes, StandsAsAShrunkTriggerUntilKnockedLooseOnce) {
  BossCube* cube = Cube({0.0f, 0.0f, 0.0f}, 2.0f);
  EXPECT_TRUE(cube->boxCollider->isTrigger());
  EXPECT_FLOAT_EQ(cube->boxCollider->size().x, 0.9f);

  // The hit comes from below, so the cube flies up. The second, identical hit must change nothing:
  // there is still one body afterwards.
  cube->Interact({0.0f, -1.0f, 0.0f}, 5.0f);
  cube->Interact({0.0f, -1.0f, 0.0f}, 5.0f);
  EXPECT_TRUE(cube->IsIntreacted);
  EXPECT_FALSE(cube->boxCollider->isTrigger());
  EXPECT_EQ(Bodies({cube}), 1);
  Frame();
  EXPECT_GT(cube->GetComponent<Engine::Rigidbody>()->velocity().y, 1.0f);  // thrown up and away

  // With the frame above this makes 179 frames, just under 3 s; three more pass the mark and the
  // cube is hidden.
  Frames(178);  // 2.98 s
  EXPECT_TRUE(cube->gameObject()->activeSelf());
  Frames(3);
  EXPECT_FALSE(cube->gameObject()->activeSelf());
}

TEST_F(BossCubes, GluedCubesFollowTheirCentreWithoutTurning) {
  BossCube* centre = Cube({0.0f, 0.0f, 0.0f});
  BossCube* glued = Cube({1.0f, 2.0f, 0.0f});
  // The centre is marked by hand, while the glued cube gets its mark from SetParent.
  centre->Stuck = true;
  glued->SetParent(centre->transform());
  EXPECT_TRUE(glued->Stuck);
  EXPECT_FALSE(glued->boxCollider->isTrigger());
  // The offset is the cube's position relative to the centre at the moment of gluing.
  EXPECT_EQ(glued->offset, Engine::Vector3(1.0f, 2.0f, 0.0f));

  // Already stuck (a glued cube, or the centre itself): nothing changes.
  BossCube* other = Cube({5.0f, 0.0f, 0.0f});
  glued->SetParent(other->transform());
  centre->SetParent(other->transform());
  EXPECT_EQ(glued->followparent.get(), centre->transform());
  EXPECT_EQ(centre->followparent.get(), nullptr);

  // The offset (1, 2, 0) is added to the new position without being turned, which gives (4, 2, 0).
  // Had the quarter turn been applied, x and z would differ.
  centre->transform()->SetPositionAndRotation({3.0f, 0.0f, 0.0f}, Engine::Euler(0.0f, 90.0f, 0.0f));
  Frame();
  EXPECT_EQ(glued->transform()->position(), Engine::Vector3(4.0f, 2.0f, 0.0f));
  EXPECT_EQ(glued->transform()->rotation(), Engine::IdentityRotation());

  // The centre is knocked loose and falls; the glued cube stays glued, then stays put once
  // the centre is hidden.
  centre->Interact({0.0f, 5.0f, 0.0f}, 3.0f);
  glued->Interact({0.0f, 5.0f, 0.0f}, 3.0f);
  // A glued cube gets no body of its own when hit, since its position comes from the centre.
  EXPECT_EQ(Bodies({glued}), 0);
  Frames(30);
  EXPECT_NEAR(glued->transform()->position().y, centre->transform()->position().y + 2.0f, 1e-4f);
  // 30 + 160 frames are about 3.2 s, past the 3 s after which a loose cube is hidden.
  Frames(160);
  ASSERT_FALSE(centre->gameObject()->activeSelf());
  const Engine::Vector3 left = glued->transform()->position();
  Frames(5);
  EXPECT_EQ(glued->transform()->position(), left);
  EXPECT_TRUE(glued->gameObject()->activeSelf());
}

TEST_F(BossCubes, JointFillsItsListFromTheCubeColliders) {
  std::vector<BossCube*> row;
  for (int x = 0; x < 6; ++x) row.push_back(Cube({static_cast<float>(x), 0.0f, 0.0f}));
  auto* joint = Engine::GameObject::Create("Joint")->AddComponent<BossCubeJoint>();
  joint->transform()->SetPosition({1.0f, 0.0f, 0.0f});
  joint->centerOffset = {0.5f, 0.0f, 0.0f};
  // The centre is 1.0 + 0.5 = 1.5 and half the width is 1.1. Cube 0 reaches to 0.45 and cube 3
  // begins at 2.55, so both overlap by 0.05.
  joint->size = {2.2f, 1.0f, 1.0f};  // x from 0.4 to 2.6: cubes 1, 2 and the edges of 0 and 3 (shrunk to 0.9)
  // An old entry outside the box. FillList must drop it, or the list would hold five.
  joint->JointedCubeList.emplace_back(row[5]);
  joint->FillList();
  ASSERT_EQ(joint->JointedCubeList.size(), 4u);
  EXPECT_EQ(joint->JointedCubeList[0].get(), row[0]);
  EXPECT_EQ(joint->JointedCubeList[3].get(), row[3]);
}

TEST_F(BossCubes, ManagerKeepsOneInstanceAndListsActiveCubes) {
  BossCubeManager* manager = Manager();
  Engine::GameObject* boss = Engine::GameObject::Create("Boss");
  for (BossCube* c : Sheet(3, 2)) c->transform()->SetParent(boss->transform());
  // Six cubes less this inactive one leave the five expected in the list.
  boss->transform()->GetChild(0)->gameObject()->SetActive(false);
  manager->boss = boss;
  manager->AddToList();
  EXPECT_EQ(manager->bossCubeList.size(), 5u);

  // Held through a Ref, which turns false once the object is destroyed; a plain pointer would
  // dangle.
  Engine::Ref<Engine::GameObject> second = Engine::GameObject::Create("Second");
  second->AddComponent<BossCubeManager>();
  Frame();
  EXPECT_EQ(BossCubeManager::Instance.get(), manager);
  EXPECT_FALSE(second);
}

TEST_F(BossCubes, BarShowsTheStandingShareAndEndsInACoinBurst) {
  BossCubeManager* manager = Manager(2);
  Engine::GameObject* boss = Engine::GameObject::Create("Boss");
  manager->boss = boss;
  for (int i = 0; i < 100; ++i) Cube({static_cast<float>(i) * 2.0f, 0.0f, 0.0f})->transform()->SetParent(boss->transform());
  manager->AddToList();
  // 25 entries name only ten different cubes, and repeats count. The standing share is 1 - 25 /
  // 100 = 0.75.
  for (int i = 0; i < 25; ++i) manager->DemolishedCubeList.push_back(manager->bossCubeList[static_cast<std::size_t>(i % 10)]);
  ProgressBar& bar = *manager->progressBar;
  CoinSpawner& coins = *bar.coinSpawner;

  manager->SetDemolitionProgress();
  Frames(15);  // 0.25 s
  EXPECT_NEAR(bar.fillImage->fillAmount(), 0.75f, 1e-4f);
  EXPECT_FLOAT_EQ(bar.fillImageDelayed->fillAmount(), 1.0f);  // still waiting out its delay
  Frames(24);  // 0.65 s: the delayed bar arrives and the burst starts
  EXPECT_NEAR(bar.fillImageDelayed->fillAmount(), 0.75f, 1e-4f);
  // Manager(2) asks for two coins, so two children mean a single burst.
  EXPECT_EQ(coins.transform()->childCount(), 2);
}

TEST_F(BossCubes, TwoUpdatesAFifthOfASecondApartMakeTwoBursts) {
  BossCubeManager* manager = Manager(1);
  manager->bossCubeList.emplace_back(Cube({0.0f, 0.0f, 0.0f}));
  manager->SetDemolitionProgress();
  // 12 frames are 0.2 s, before the first burst has started. The second update must not cancel it:
  // one coin from each makes two.
  Frames(12);
  manager->SetDemolitionProgress();
  Frames(60);
  EXPECT_EQ(manager->progressBar->coinSpawner->transform()->childCount(), 2);
}

TEST_F(BossCubes, BarNeverGetsANonNumber) {
  BossCubeManager* manager = Manager(1);
  ProgressBar& bar = *manager->progressBar;
  // A value that no calculation here would give, so it proves the bar was left alone.
  bar.fillImage->SetFillAmount(0.6f);
  manager->SetDemolitionProgress();  // no cubes: 0 / 0 is not shown
  Frames(60);
  EXPECT_FLOAT_EQ(bar.fillImage->fillAmount(), 0.6f);
  EXPECT_EQ(bar.coinSpawner->transform()->childCount(), 0);

  // More catches than cubes: the share goes below 0 and the bar rests at 0.
  manager->bossCubeList.emplace_back(Cube({0.0f, 0.0f, 0.0f}));
  // Three catches of a single cube give 1 - 3 / 1 = -2, which the bar must hold at 0.
  manager->DemolishedCubeList.assign(3, manager->bossCubeList.front());
  manager->SetDemolitionProgress();
  Frames(20);
  EXPECT_FLOAT_EQ(bar.fillImage->fillAmount(), 0.0f);
  EXPECT_FALSE(std::isnan(bar.fillImage->fillAmount()));
}
