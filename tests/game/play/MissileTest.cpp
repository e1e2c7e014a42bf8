// Missile flight and chase camera, the impact on any collider, the blast and clump rule, and
// jointed cubes.
#include <algorithm>

#include "PlayTestSupport.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/copter/Bullet.h"
#include "game/play/copter/CopterGun.h"
#include "game/play/missile/MissileCamera.h"
#include "game/play/missile/Rotate.h"

using namespace PlayTest;

namespace {

// Exercises missiles from two starting points: one built from the scene's template and held in a
// mount, which goes through Launch and stepped frames, and a bare one that is given its impact by
// a direct call to Interact. Flight tests count frames at 60 per second and read the transform,
// camera and active flags between steps. Blast tests read the cubes' flags and bodies and the log
// lines an impact writes. The missiles of one run share the static cameraDeactive state, so launch
// order matters.
class Missiles : public PlayFixture {
 protected:
  Missile* Held() {
    Engine::GameObject* mount = Engine::GameObject::Create("Mount");
    Level level;
    level.cameraFollowDuration = 1.0f;
    level.cameraFreeDistance = 4.0f;
    Missile* m = Engine::Instantiate(GameScene::MissileTemplate(level), mount->transform(), false);
    return m;
  }
  // A bare missile for impacts, reaching every cube of the small scenes.
  Missile* Bomb(const Engine::Vector3& at, float radius = 100.0f) {
    auto* m = Engine::GameObject::Create("Bomb")->AddComponent<Missile>();
    m->transform()->SetPosition(at);
    m->cubeMask = cubeMask;
    m->destructionRadius = radius;
    return m;
  }
};

// One run of its own: launches a held missile, reports whether it flew with its camera, and
// flies on until the camera is set free.
bool FirstLaunchHasCamera() {
  EngineTest::TempFolder folder;
  Engine::Runtime runtime(EngineTest::TestOptions(folder.path()));
  Engine::GameObject* mount = Engine::GameObject::Create("Mount");
  Level level;
  level.cameraFollowDuration = 1.0f;
  level.cameraFreeDistance = 4.0f;
  Missile* m = Engine::Instantiate(GameScene::MissileTemplate(level), mount->transform(), false);
  m->Launch({0.0f, 0.0f, 100.0f});
  const bool withCamera = m->camera->gameObject()->activeSelf();
  // 120 frames are 2 s: about 45 frames of slide and turn, then about 60 of flight until the
  // camera is freed, with some to spare.
  runtime.StepFrames(120, 1.0f / 60.0f);
  EXPECT_TRUE(Missile::cameraDeactive());
  return withCamera;
}

}  // namespace

// The first call ends with cameraDeactive set, so the second passes only if a new Runtime starts
// with that static state cleared. A plain TEST is used because the helper creates its own Runtime,
// and a PlayFixture test already holds one.
TEST(MissileRuns, EachRunStartsWithTheFirstMissilesCamera) {
  EXPECT_TRUE(FirstLaunchHasCamera());
  EXPECT_TRUE(FirstLaunchHasCamera());
}

TEST_F(Missiles, FirstMissileHasTheCameraThenSetsItFree) {
  MainCamera({0.0f, 10.0f, -30.0f});
  Missile* m = Held();
  MissileCamera* cam = m->camera;
  EXPECT_FALSE(cam->gameObject()->activeSelf());
  EXPECT_FALSE(m->rotate->IsRotationEnable);

  m->Launch({0.0f, 0.0f, 100.0f});
  EXPECT_TRUE(cam->gameObject()->activeSelf());
  EXPECT_EQ(cam->transform()->parent(), nullptr);
  EXPECT_FLOAT_EQ(cam->speed, 0.3f);
  Frames(30);
  EXPECT_NEAR(m->transform()->localPosition().x, 2.0f, 1e-4f);
  Frames(15);  // slide and turn done: the missile leaves its mount
  EXPECT_EQ(m->transform()->parent(), nullptr);
  EXPECT_FALSE(cam->free);

  Frames(61);  // a little over 1 s of flight
  EXPECT_TRUE(cam->free);
  EXPECT_TRUE(Missile::cameraDeactive());
  // 61 + 236 = 297 flight frames, or 4.95 s, so the missile is still active; four more make 301,
  // or about 5.02 s, and it has switched off.
  Frames(236);  // just under 5 s of flight
  EXPECT_TRUE(m->gameObject()->activeSelf());
  Frames(4);
  EXPECT_FALSE(m->gameObject()->activeSelf());
}

TEST_F(Missiles, LaterMissilesFlyWithoutCameraAndFiveTimesFaster) {
  // Puts the run in the state the first missile leaves behind. It has to come before Launch, which
  // shows the camera or not accordingly.
  Missile::SetCameraDeactive(true);
  Missile* m = Held();
  m->Launch({0.0f, 0.0f, 100.0f});
  EXPECT_FALSE(m->camera->gameObject()->activeSelf());
  Frames(30);
  EXPECT_NEAR(m->transform()->localPosition().x, 1.0f, 1e-4f);
  // 58 flight frames are 0.97 s and the four after them make 1.03 s, against the 5 s that a
  // missile with a camera flies.
  Frames(15 + 58);  // 1 s of flight less a few frames
  EXPECT_TRUE(m->gameObject()->activeSelf());
  Frames(4);
  EXPECT_FALSE(m->gameObject()->activeSelf());
  EXPECT_FALSE(m->camera->gameObject()->activeSelf());
}

TEST_F(Missiles, ClumpCountFollowsTheBlastSize) {
  struct Case {
    int hits, max, resolution, clumps;
  };
  // The count is the number of whole resolution steps above max, never below zero: 699 gives 199 /
  // 200 = 0, 700 gives 1, 899 gives 399 / 200 = 1 and 900 gives 2. A resolution of 0 gives no
  // clump instead of a division by zero, and 100 hits, being 400 under max, give 0 and not -2.
  for (const Case& c : {Case{450, 500, 200, 0}, Case{699, 500, 200, 0}, Case{700, 500, 200, 1}, Case{899, 500, 200, 1},
                        Case{900, 500, 200, 2}, Case{750, 500, 0, 0}, Case{100, 500, 200, 0}})
    EXPECT_EQ(Missile::ClumpCount(c.hits, c.max, c.resolution), c.clumps) << c.hits << " / " << c.resolution;
}

TEST_F(Missiles, BlastOf450CubesMakesNoClump) {
  BossCubeManager* manager = Manager(0);
  std::vector<BossCube*> cubes = Sheet(30, 15);
  Engine::ScopedLogCapture log;
  Missile* m = Bomb({0.0f, 0.0f, -1.0f});
  m->Interact(cubes.front());
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "totalCube= 450"));
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "stuckCubeAmount= 0"));
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "newTotalCubeAmount = 450"));
  EXPECT_EQ(manager->DemolishedCubeList.size(), 450u);
  EXPECT_EQ(Bodies(cubes), 450);
  EXPECT_TRUE(std::all_of(cubes.begin(), cubes.end(), [](BossCube* c) { return c->IsActivated && !c->Stuck; }));
  EXPECT_FALSE(m->gameObject()->activeSelf());
}

TEST_F(Missiles, BlastOf750CubesGluesOneClumpAroundARandomCube) {
  Engine::Random::InitState(11);
  Manager(0);
  std::vector<BossCube*> cubes = Sheet(30, 25);
  Engine::ScopedLogCapture log;
  Bomb({0.0f, 0.0f, -1.0f})->Interact(cubes.front());
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "totalCube= 750"));
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "stuckCubeAmount= 1"));

  const auto centre = std::find_if(cubes.begin(), cubes.end(), [](BossCube* c) { return c->Stuck && !c->followparent; });
  ASSERT_NE(centre, cubes.end());
  const Engine::Vector3 at = (*centre)->transform()->position();
  int glued = 0;
  for (BossCube* c : cubes) {
    const Engine::Vector3 d = glm::abs(c->transform()->position() - at);
    // Cubes stand 1 unit apart and no frame has passed, so the box takes in offsets of -1, 0 and 1
    // on each axis: 8 neighbours for a centre inside the sheet, fewer at its edge. With 8 glued,
    // 750 - 8 = 742 cubes are left in the list and get a body.
    const bool inBox = d.x <= 1.5f && d.y <= 1.5f && c != *centre;
    EXPECT_EQ(c->followparent.get() == (*centre)->transform(), inBox);
    EXPECT_EQ(c->IsIntreacted, !inBox) << "only cubes left in the list are blasted";
    glued += inBox;
  }
  EXPECT_GT(glued, 0);
  EXPECT_TRUE((*centre)->IsIntreacted);
  EXPECT_TRUE(log->Contains(Engine::LogType::Log, "newTotalCubeAmount = " + std::to_string(750 - glued)));
  EXPECT_EQ(Bodies(cubes), 750 - glued);

  // The clump rides on its centre.
  const Engine::Vector3 before = (*centre)->transform()->position();
  Frames(20);
  const Engine::Vector3 moved = (*centre)->transform()->position() - before;
  EXPECT_GT(glm::length(moved), 0.1f);
  for (BossCube* c : cubes) {
    if (!c->followparent) continue;
    // The offset is added in world axes, without the centre's rotation, so the clump's layout does
    // not turn with its centre.
    EXPECT_NEAR(glm::length(c->transform()->position() - ((*centre)->transform()->position() + c->offset)), 0.0f, 1e-4f);
  }
}

TEST_F(Missiles, JointedCubesOutsideTheBlastComeLooseUnlessAlreadyLoose) {
  Manager(0);
  std::vector<BossCube*> far;
  for (int i = 0; i < 4; ++i) far.push_back(Cube({20.0f + static_cast<float>(i), 0.0f, 0.0f}));
  BossCube* near = Cube({0.0f, 0.0f, 0.0f});
  Engine::GameObject* jointObject = Engine::GameObject::Create("Joint");
  // The bomb's mask holds the cube layer alone, so the joint has to be on it for the blast to find
  // it.
  jointObject->SetLayer(cubeLayer);
  jointObject->AddComponent<Engine::SphereCollider>()->SetIsTrigger(true);
  jointObject->transform()->SetPosition({2.0f, 0.0f, 0.0f});
  auto* joint = jointObject->AddComponent<BossCubeJoint>();
  for (BossCube* c : far) joint->JointedCubeList.emplace_back(c);
  far[0]->Interact({20.0f, -1.0f, 0.0f}, 3.0f);  // loosened earlier
  Frame();

  // The joint is sqrt(2² + 1²) = 2.24 from the bomb and inside its radius of 3, while the far
  // cubes begin 20 units away, so they can come loose only through the joint.
  Bomb({0.0f, 0.0f, -1.0f}, 3.0f)->Interact(near);
  EXPECT_TRUE(near->IsIntreacted);
  EXPECT_EQ(Bodies(far), 4);  // one from before, three from the joint
  EXPECT_EQ(far[0]->gameObject()->GetComponents<Engine::Rigidbody>().size(), 1u);
  EXPECT_FALSE(far[1]->IsActivated);
}

TEST_F(Missiles, TouchingTheBossOnceBlastsOnce) {
  Manager(0);
  std::vector<BossCube*> cubes = Sheet(3, 3, 10.0f);
  Missile* m = Held();
  m->cubeMask = cubeMask;
  m->destructionRadius = 1.2f;
  m->transform()->parent()->SetPosition({0.0f, 0.0f, 0.0f});
  Engine::ScopedLogCapture log;
  m->Launch({0.0f, 0.0f, 10.0f});
  // 240 frames are 4 s, less than the 5 s of flight after which a missile switches itself off, so
  // the inactive state checked below comes from the hit.
  Frames(240);
  // One impact writes three log lines (totalCube, stuckCubeAmount, newTotalCubeAmount); a second
  // one would add more.
  EXPECT_EQ(log->Messages(Engine::LogType::Log).size(), 3u);
  EXPECT_FALSE(m->collider->enabled());
  EXPECT_FALSE(m->gameObject()->activeSelf());
  EXPECT_TRUE(cubes[4]->IsIntreacted);
  EXPECT_TRUE(m->hitParticle->isPlaying());
}

namespace {

// Something in the missile's way that is not a boss cube.
struct Obstacle {
  const char* name;
  int layer;      // never the cube layer
  bool trigger;
  bool body;      // carries a simulated body
};

// GoogleTest finds this through the argument's namespace and prints the name in place of the
// struct's raw bytes, so it has to stay beside Obstacle.
void PrintTo(const Obstacle& obstacle, std::ostream* out) { *out << obstacle.name; }

class MissileObstacles : public Missiles, public ::testing::WithParamInterface<Obstacle> {};

}  // namespace

TEST_P(MissileObstacles, AnyColliderStopsTheMissileWithTheEffectAtTheMissile) {
  const Obstacle& obstacle = GetParam();
  Manager(0);
  std::vector<BossCube*> cubes = Sheet(3, 3, 10.0f);
  Engine::GameObject* wall = Engine::GameObject::Create("Wall");
  wall->SetLayer(obstacle.layer);
  wall->transform()->SetPosition({0.0f, 0.0f, 5.0f});
  auto* shape = wall->AddComponent<Engine::BoxCollider>();
  // The wall spans z = 4.75 to 5.25 and the cubes stand at z = 10, so a blast of radius 1.2 at the
  // wall cannot reach them.
  shape->SetSize({20.0f, 20.0f, 0.5f});
  shape->SetIsTrigger(obstacle.trigger);
  if (obstacle.body) wall->AddComponent<Engine::Rigidbody>()->SetUseGravity(false);

  Missile* m = Held();
  ASSERT_FALSE(m->cubeMask.Contains(obstacle.layer));
  m->cubeMask = cubeMask;
  m->destructionRadius = 1.2f;
  Engine::ScopedLogCapture log;
  m->Launch({0.0f, 0.0f, 10.0f});
  Engine::Vector3 last{0.0f};
  for (int i = 0; i < 240 && m->gameObject()->activeSelf(); ++i) {
    // Read before the step, so after the loop it holds the position one frame before the missile
    // went off.
    last = m->transform()->position();
    Frame();
  }
  EXPECT_FALSE(m->gameObject()->activeSelf());
  EXPECT_FALSE(m->collider->enabled());
  EXPECT_EQ(log->Messages(Engine::LogType::Log).size(), 3u);  // one impact
  // It went off at the wall, not at the cubes behind it: none of them came loose.
  for (const BossCube* cube : cubes) EXPECT_FALSE(cube->IsIntreacted);
  EXPECT_TRUE(m->hitParticle->isPlaying());
  const Engine::Vector3 effect = m->hitParticle->transform()->position();
  EXPECT_NEAR(effect.z, 5.0f, 1.0f);
  EXPECT_LT(glm::length(effect - last), 1.0f);  // where the missile was, as no cube was touched
}

INSTANTIATE_TEST_SUITE_P(Layers, MissileObstacles,
                         ::testing::Values(Obstacle{"DefaultSolid", 0, false, false}, Obstacle{"OtherSolid", 3, false, false},
                                           Obstacle{"DefaultTrigger", 0, true, false}, Obstacle{"MovingBody", 4, false, true}),
                         [](const ::testing::TestParamInfo<Obstacle>& info) { return std::string(info.param.name); });

TEST_F(Missiles, TheGunsMissilesAndBulletNeverSetEachOtherOff) {
  Manager(0);
  MainCamera();
  Level level;
  level.pathPoints = {{0.0f, 20.0f, -30.0f}, {10.0f, 20.0f, -30.0f}};
  Engine::GameObject* crosshair = Engine::GameObject::Create("Crosshair");
  crosshair->AddComponent<Engine::UI::RectTransform>();
  CopterGun* gun = GameScene::BuildCopter(level, *crosshair->transform());
  gun->SpawnMissile();  // built outside a scene build, the gun woke before it had its template
  Missile* held = gun->missile;
  ASSERT_NE(held, nullptr);
  // A second missile in the same mount and the bullet moved onto it: all three overlap.
  Missile* other = Engine::Instantiate(gun->MissileTemplate, gun->MissileSpawnPoint.get(), false);
  gun->BulletTemplate->transform()->SetPosition(held->transform()->position());
  Frames(5);
  other->Launch({0.0f, 0.0f, 0.0f});
  Frames(10);
  // An impact switches off both the object and its collider, so finding them on shows that no
  // overlap counted as one.
  for (Missile* m : {held, other}) {
    EXPECT_TRUE(m->gameObject()->activeSelf());
    EXPECT_TRUE(m->collider->enabled());
  }
}
