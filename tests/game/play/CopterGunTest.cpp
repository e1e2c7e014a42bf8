// The gun's aiming, fire rate, missile counter, shot blasts and the first-launch routine.
#include "PlayTestSupport.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/path/SplineFollower.h"
#include "game/play/copter/CopterGun.h"
#include "game/play/missile/Rotate.h"

using namespace PlayTest;

namespace {

// The gun at the origin looking along +z at a wall of cubes at z = 10.
class Gun : public PlayFixture {
 protected:
  void SetUp() override {
    MainCamera();
    // In a 5 × 5 sheet the middle cube is index 12, the one straight ahead of the gun.
    wall = Sheet(5, 5, 10.0f);
    manager = Manager(0);
    manager->bossCubeList.assign(wall.begin(), wall.end());

    crosshair = Engine::GameObject::Create("Crosshair")->transform();
    // A place the aim never gives, so a test can tell whether the gun has moved the crosshair.
    crosshair->SetPosition({100.0f, 100.0f, 0.0f});
    Engine::GameObject* copter = Engine::GameObject::Create("Copter");
    spline = copter->AddComponent<Engine::SplineFollower>();
    // A tiny path at zero speed keeps the copter still, so the aim stays on the same cube.
    spline->points = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.01f}};
    spline->speed = 0.0f;
    spawn = Engine::GameObject::Create("Spawn")->transform();
    spawn->SetParent(copter->transform(), false);
    Engine::GameObject* go = Engine::GameObject::Create("Gun");
    go->transform()->SetParent(copter->transform(), false);
    muzzle = Engine::GameObject::Create("Muzzle")->AddComponent<Engine::ParticleSystem>();

    gun = go->AddComponent<CopterGun>();
    gun->MissileSpawnPoint = spawn;
    gun->MissileTemplate = GameScene::MissileTemplate(Level{});
    // Needs the spawn point and the template set above.
    gun->SpawnMissile();
    gun->copterSpline = spline;
    gun->muzzleParticle = muzzle;
    gun->cubeLayer = cubeMask;
    gun->crosshairTransform = crosshair;
  }
  // Puts the gun straight into the state in which the first-launch routine leaves it, without the
  // wait of five seconds.
  void Ready() {
    gun->disableFire = false;
    gun->missileCounter = 0;
  }
  int Shots() const { return muzzle->playCount(); }
  // False for a null missile too, so a test that expects false should first make sure there is a
  // missile.
  bool Launched(const Missile* m) const { return m && m->rotate && m->rotate->IsRotationEnable; }

  std::vector<BossCube*> wall;
  BossCubeManager* manager = nullptr;
  Engine::Transform* crosshair = nullptr;
  Engine::Transform* spawn = nullptr;
  Engine::SplineFollower* spline = nullptr;
  Engine::ParticleSystem* muzzle = nullptr;
  CopterGun* gun = nullptr;
};

}  // namespace

TEST_F(Gun, HoldsOneMissileFromCreation) {
  ASSERT_TRUE(gun->missile);
  EXPECT_EQ(gun->missile->transform()->parent(), spawn);
  EXPECT_FALSE(Launched(gun->missile));
}

// Twelve frames of 1/60 s make 0.2 s. The second shot at frame 24 shows that the clock restarts
// after each one.
TEST_F(Gun, ShootsEveryTwelfthFrameAtSixtyFrames) {
  Ready();
  Frames(11);
  EXPECT_EQ(Shots(), 0);
  Frame();
  EXPECT_EQ(Shots(), 1);
  Frames(11);
  EXPECT_EQ(Shots(), 1);
  Frame();
  EXPECT_EQ(Shots(), 2);
}

// Without Ready() fire stays disabled. The 120 frames would hold ten shots, while the aim goes on
// updating the target and the crosshair.
TEST_F(Gun, NeverShootsBeforeTheFirstLaunchEvenWhenAiming) {
  Frames(120);
  EXPECT_EQ(Shots(), 0);
  EXPECT_NEAR(gun->missileTarget.z, 9.55f, 1e-5f);  // the wall's face, shrunk to 0.9
  EXPECT_NE(crosshair->position(), Engine::Vector3(100.0f, 100.0f, 0.0f));
}

TEST_F(Gun, FifthShotAlsoLaunchesAMissileAndRestartsTheCount) {
  Ready();
  // Kept because gun->missile points to the replacement by the end of the test.
  Missile* first = gun->missile;
  Frames(48);
  EXPECT_EQ(Shots(), 4);
  EXPECT_EQ(gun->missileCounter, 4);
  EXPECT_FALSE(Launched(first));
  Frames(12);
  EXPECT_EQ(Shots(), 5);
  EXPECT_TRUE(Launched(first));
  EXPECT_EQ(gun->missileCounter, 0);
  Frames(6);  // 0.1 s later a new missile hangs in the mount
  EXPECT_NE(gun->missile.get(), first);
  EXPECT_FALSE(Launched(gun->missile));
}

TEST_F(Gun, MissedRayLeavesCrosshairAndClockAlone) {
  Ready();
  for (BossCube* c : wall) c->gameObject()->SetActive(false);
  // Only 0.05 s short of a shot, so a clock that still ran would fire within a few of the 30
  // frames.
  gun->elapsedTime = 0.15f;
  Frames(30);
  EXPECT_EQ(crosshair->position(), Engine::Vector3(100.0f, 100.0f, 0.0f));
  EXPECT_FLOAT_EQ(gun->elapsedTime, 0.15f);
  EXPECT_EQ(Shots(), 0);
}

TEST_F(Gun, CubeCaughtByTwoShotsIsListedTwiceButLoosenedOnce) {
  gun->destructionRadius = 0.3f;  // the aimed cube only
  Ready();
  gun->Fire([&] {
    Engine::RaycastHit hit;
    EXPECT_TRUE(Engine::Physics::Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, hit, 100.0f, cubeMask));
    return hit;
  }());
  Engine::RaycastHit again;
  again.point = {0.0f, 0.0f, 9.55f};
  again.transform = wall[12]->transform();
  gun->Fire(again);
  // Fewer than the twelve frames the gun needs for a shot of its own, so both list entries come
  // from the two Fire calls above. The list keeps duplicates, but the cube gets only one body.
  Frames(7);
  ASSERT_EQ(manager->DemolishedCubeList.size(), 2u);
  EXPECT_EQ(manager->DemolishedCubeList[0].get(), wall[12]);
  EXPECT_EQ(manager->DemolishedCubeList[1].get(), wall[12]);
  EXPECT_EQ(Bodies(wall), 1);
  EXPECT_TRUE(wall[12]->IsIntreacted);
}

// The missile leaves at 2 s, and in that time the copter still flies. The launch then stops the
// spline and hides the crosshair; both return together with the fire about 3.1 s later, between
// frames 304 and 308 of the test.
TEST_F(Gun, FirstLaunchPausesTheCopterAndResumesFireAfterThreeSeconds) {
  gun->LaunchMissileFirst();
  Missile* first = gun->missile;
  Frames(119);
  EXPECT_TRUE(spline->enabled());
  EXPECT_FALSE(Launched(first));
  Frames(2);  // 2 s
  EXPECT_TRUE(Launched(first));
  EXPECT_FALSE(spline->enabled());
  EXPECT_FALSE(crosshair->gameObject()->activeSelf());
  EXPECT_EQ(gun->missileCounter, 0);
  EXPECT_TRUE(gun->disableFire);
  Frames(183);  // 5.05 s
  EXPECT_TRUE(gun->disableFire);
  Frames(4);  // 5.1 s
  EXPECT_FALSE(gun->disableFire);
  EXPECT_TRUE(spline->enabled());
  EXPECT_TRUE(crosshair->gameObject()->activeSelf());
}

TEST_F(Gun, TurnsOnlyAboutItsVerticalAxisTowardsTheTarget) {
  Engine::GameObject* target = Engine::GameObject::Create("Target");
  // The height of 50 would show up as a tilt if it were not ignored. The level direction (10, 0,
  // 10) has length 14.14, so forward.x is 0.707, reached in a single frame without smoothing.
  target->transform()->SetPosition({10.0f, 50.0f, 10.0f});
  gun->target = target->transform();
  Frame();
  const Engine::Vector3 f = gun->transform()->forward();
  EXPECT_NEAR(f.y, 0.0f, 1e-5f);
  EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(gun->transform()->localEulerAngles().x, 0.0f, 1e-3f);
}
