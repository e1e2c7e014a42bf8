// Feedback on screen: a frame that catches many cubes shakes the main camera and flashes, both
// settling exactly, while a few caught cubes (gun shots) do neither; landed coins sparkle.
#include "PlayTestSupport.h"
#include "game/play/hud/BlastFeedback.h"
#include "game/play/hud/CoinSparkle.h"

using namespace PlayTest;

namespace {

// Builds a small scene with a main camera, a cube manager, one cube and the feedback component
// wired to a flash image. Tests add entries to the manager's list of demolished cubes and step
// frames, and the feedback answers to how much the list grew. The sparkle test uses the same scene
// but sets up its own coin counter.
class Feedback : public PlayFixture {
 protected:
  Feedback() {
    camera = MainCamera({0.0f, 0.0f, -20.0f});
    manager = Engine::GameObject::Create("BossCubeManager")->AddComponent<BossCubeManager>();
    cube = Cube({0.0f, 0.0f, 0.0f});
    feedback = Engine::GameObject::Create("Feedback")->AddComponent<BlastFeedback>();
    feedback->manager = manager;
    Engine::GameObject* veil = Engine::GameObject::Create("Flash");
    feedback->flash = veil->AddComponent<Engine::UI::Image>();
    Frame();
  }
  // Adds the same cube n times; what counts is the number of entries and not which cubes they are.
  void Catch(int n) {
    for (int i = 0; i < n; ++i) manager->DemolishedCubeList.emplace_back(cube);
  }
  Engine::Camera* camera = nullptr;
  BossCubeManager* manager = nullptr;
  BossCube* cube = nullptr;
  BlastFeedback* feedback = nullptr;
};

TEST_F(Feedback, BlastShakesAndFlashesThenSettlesExactly) {
  const Engine::Vector3 rest = camera->transform()->position();
  Catch(300);
  Frame();
  EXPECT_TRUE(feedback->shaking());
  EXPECT_GT(glm::length(camera->transform()->position() - rest), 0.01f);
  EXPECT_GT(feedback->flash->color.a, 0.2f);
  // Something else moves the camera meanwhile: that move is kept.
  camera->transform()->SetPosition(camera->transform()->position() + Engine::Vector3(0.0f, 0.0f, 1.0f));
  Frames(30);
  EXPECT_FALSE(feedback->shaking());
  // Compared exactly, so the shake may leave no rounding remainder behind.
  EXPECT_EQ(camera->transform()->position(), rest + Engine::Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(feedback->flash->color.a, 0.0f);
}

TEST_F(Feedback, GunShotsDoNotShake) {
  const Engine::Vector3 rest = camera->transform()->position();
  for (int shot = 0; shot < 10; ++shot) {
    // One short of the threshold in each frame. The list is never emptied, so its total keeps
    // rising over the ten shots, and a check on the total instead of the growth per frame would
    // shake the camera.
    Catch(static_cast<int>(BlastFeedback::kBlastCubes) - 1);
    Frame();
    EXPECT_FALSE(feedback->shaking());
  }
  EXPECT_EQ(camera->transform()->position(), rest);
}

}  // namespace

namespace {

TEST_F(Feedback, EachLandedCoinMakesTheCounterSparkleThenFade) {
  CoinSpawner* spawner = Spawner(1);
  Engine::GameObject* iconObject = Engine::GameObject::Create("CoinIcon");
  Engine::GameObject* starObject = Engine::GameObject::Create("Star");
  auto* sparkle = starObject->AddComponent<CoinSparkle>();
  sparkle->spawner = spawner;
  sparkle->star = starObject->AddComponent<Engine::UI::Image>();
  sparkle->icon = iconObject->transform();
  Frame();
  // The star stays invisible until a coin lands.
  EXPECT_EQ(sparkle->star->color.a, 0.0f);
  spawner->SetText();  // a coin lands
  Frame();
  EXPECT_EQ(sparkle->star->color.a, 1.0f);
  Frames(3);
  EXPECT_NE(iconObject->transform()->localScale(), Engine::Vector3(1.0f));  // bouncing
  Frames(30);
  EXPECT_EQ(sparkle->star->color.a, 0.0f);
  // The icon's scale returns to exactly 1, so repeated coins cannot make it drift.
  EXPECT_EQ(iconObject->transform()->localScale(), Engine::Vector3(1.0f));
}

}  // namespace
