// Gluing a clump takes each glued cube out of the blast's list once and leaves the other
// entries in their order: the order decides which cubes later clumps pick and blast.
#include <vector>

#include "PlayTestSupport.h"

using namespace PlayTest;

namespace {

// Calls CreateStuck directly on hand-made lists, with no impact and no stepped frames, so the
// cubes stay where they were placed. Each test first does what has to be in place before the call:
// the cubes marked as activated and the centre as stuck. The outcome is read from followparent and
// from what is left in the list.
class StuckList : public PlayFixture {};

TEST_F(StuckList, GluedCubesLeaveTheListOnceAndTheRestKeepTheirOrder) {
  auto* missile = Engine::GameObject::Create("Bomb")->AddComponent<Missile>();
  missile->cubeMask = cubeMask;
  BossCube* farA = Cube({10.0f, 0.0f, 0.0f});
  BossCube* left2 = Cube({-2.0f, 0.0f, 0.0f});
  BossCube* left1 = Cube({-1.0f, 0.0f, 0.0f});
  BossCube* centre = Cube({0.0f, 0.0f, 0.0f});
  BossCube* farB = Cube({12.0f, 0.0f, 0.0f});
  BossCube* right1 = Cube({1.0f, 0.0f, 0.0f});
  BossCube* right2 = Cube({2.0f, 0.0f, 0.0f});
  BossCube* above = Cube({0.0f, 1.0f, 0.0f});  // in reach, but not hit by this blast
  for (BossCube* c : {farA, left2, left1, centre, farB, right1, right2}) c->IsActivated = true;
  centre->Stuck = true;

  std::vector<Engine::Ref<BossCube>> list;
  // left1 is listed twice: its first entry and right1's go, the second left1 stays, so nine
  // entries become seven. above stays too, since it was not activated.
  for (BossCube* c : {farA, left2, left1, centre, farB, right1, left1, right2, above}) list.emplace_back(c);
  missile->CreateStuck(centre, list);

  const std::vector<BossCube*> expected = {farA, left2, centre, farB, left1, right2, above};
  std::vector<BossCube*> kept;
  for (const auto& c : list) kept.push_back(c.get());
  EXPECT_EQ(kept, expected);
  for (BossCube* c : {left1, right1}) EXPECT_EQ(c->followparent.get(), centre->transform());
  for (BossCube* c : {farA, left2, farB, right2, above}) EXPECT_FALSE(c->Stuck);
}

TEST_F(StuckList, LargeBlastGluesEveryCubeInReachOfItsCentre) {
  auto* missile = Engine::GameObject::Create("Bomb")->AddComponent<Missile>();
  missile->cubeMask = cubeMask;
  std::vector<BossCube*> cubes = Sheet(60, 60);
  std::vector<Engine::Ref<BossCube>> list;
  for (BossCube* c : cubes) {
    c->IsActivated = true;
    list.emplace_back(c);
  }
  // Sheet runs through y within each x, so this index is x = 30, y = 30, which lands on position
  // (0, 0).
  BossCube* centre = cubes[30 * 60 + 30];
  centre->Stuck = true;
  missile->stuckCubeSize = 10.0f;
  missile->CreateStuck(centre, list);

  std::size_t glued = 0;
  for (BossCube* c : cubes) {
    const Engine::Vector3 d = glm::abs(c->transform()->position() - centre->transform()->position());
    const bool inReach = d.x <= 10.0f && d.y <= 10.0f && c != centre;
    EXPECT_EQ(c->followparent.get() == centre->transform(), inReach);
    glued += inReach;
  }
  // Offsets from -10 to 10 make 21 per axis: 441 cubes less the centre are 440 glued, and 3600 -
  // 440 = 3160 stay listed.
  EXPECT_EQ(glued, 21u * 21u - 1u);
  EXPECT_EQ(list.size(), cubes.size() - glued);
}

}  // namespace
