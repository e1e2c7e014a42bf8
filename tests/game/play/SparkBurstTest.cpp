// Particle bursts of the on-screen feedback: a landed coin bursts at the counter's icon as the
// camera sees it, a blast bursts just in front of its cubes with more sparks for bigger blasts,
// gun shots burst nothing, and no burst draws from the game's seeded random numbers.
#include "PlayTestSupport.h"
#include "engine/runtime/World.h"
#include "game/play/hud/BlastFeedback.h"
#include "game/play/hud/CoinSparkle.h"
#include "game/play/hud/SparkBurst.h"

using namespace PlayTest;

namespace {

// The caught cubes overlap, so the frame's physics step pushes them apart a little.
constexpr float kPushed = 0.05f;

class Sparks : public PlayFixture {
 protected:
  Sparks() {
    Engine::Screen::SetResolution(1080, 1920);
    camera = MainCamera({0.0f, 2.0f, -20.0f});
    manager = Engine::GameObject::Create("BossCubeManager")->AddComponent<BossCubeManager>();
    feedback = Engine::GameObject::Create("Feedback")->AddComponent<BlastFeedback>();
    feedback->manager = manager;
    feedback->sparks = SparkBurst::Create("BlastSparks", {});
    Frame();
  }
  // `n` (even) cubes caught in this frame, half 2 units either side of `centre`.
  void Catch(int n, const Engine::Vector3& centre) {
    for (int i = 0; i < n; ++i) {
      const float side = (i % 2 == 0) ? 1.0f : -1.0f;
      manager->DemolishedCubeList.emplace_back(Cube(centre + Engine::Vector3(side * 2.0f, 0.0f, 0.0f)));
    }
  }
  // `reach` from `centre` towards the camera: where a blast's sparks start, clear of its cubes.
  Engine::Vector3 InFront(const Engine::Vector3& centre, float reach) const {
    return centre + glm::normalize(camera->transform()->position() - centre) * reach;
  }
  int Systems() { return static_cast<int>(runtime.world().FindObjectsOfType<Engine::ParticleSystem>().size()); }

  Engine::Camera* camera = nullptr;
  BossCubeManager* manager = nullptr;
  BlastFeedback* feedback = nullptr;
};

TEST_F(Sparks, EachBlastBurstsInFrontOfItsCubesAndGunShotsDoNot) {
  const int systems = Systems();
  Engine::ParticleSystem& sparks = *feedback->sparks;
  Catch(static_cast<int>(BlastFeedback::kBlastCubes) - 1, {0.0f, 0.0f, 0.0f});
  Frame();
  EXPECT_EQ(sparks.playCount(), 0);

  Catch(120, {3.0f, 5.0f, 1.0f});
  Frame();
  EXPECT_EQ(sparks.playCount(), 1);
  EXPECT_TRUE(sparks.isPlaying());
  EXPECT_LT(glm::length(sparks.transform()->position() - InFront({3.0f, 5.0f, 1.0f}, 2.0f)), kPushed);
  EXPECT_GT(glm::dot(sparks.transform()->forward(), Engine::Vec3::up), 0.999f);
  EXPECT_EQ(Systems(), systems);  // the one system is played again, not multiplied

  Frames(60);
  EXPECT_FALSE(sparks.isPlaying());  // a short burst
  Catch(40, {-4.0f, 1.0f, 0.0f});
  Frame();
  EXPECT_EQ(sparks.playCount(), 2);
  EXPECT_LT(glm::length(sparks.transform()->position() - InFront({-4.0f, 1.0f, 0.0f}, 2.0f)), kPushed);
}

TEST_F(Sparks, BiggerBlastsBurstMoreSparksUpToTheLimit) {
  const struct {
    int cubes;
    int sparks;
  } cases[] = {{20, 21}, {100, 41}, {300, 91}, {2000, 96}};
  for (const auto& c : cases) {
    Catch(c.cubes, {0.0f, 0.0f, 0.0f});
    Frame();
    EXPECT_EQ(feedback->sparks->burstCount, c.sparks) << c.cubes << " cubes";
  }
  EXPECT_EQ(feedback->sparks->playCount(), 4);
}

TEST_F(Sparks, ALandedCoinBurstsWhereTheCameraSeesTheCountersIcon) {
  CoinSpawner* spawner = Spawner(1);
  Engine::GameObject* iconObject = Engine::GameObject::Create("CoinIcon");
  iconObject->transform()->SetParent(spawner->transform()->parent(), false);
  auto* iconRect = iconObject->AddComponent<Engine::UI::RectTransform>();
  iconRect->Set({0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {-300.0f, -200.0f}, {72.0f, 72.0f});
  Engine::GameObject* starObject = Engine::GameObject::Create("Star");
  auto* sparkle = starObject->AddComponent<CoinSparkle>();
  sparkle->spawner = spawner;
  sparkle->star = starObject->AddComponent<Engine::UI::Image>();
  sparkle->icon = iconObject->transform();
  sparkle->sparks = SparkBurst::Create("CoinSparks", {.count = 14});
  Frames(3);
  EXPECT_EQ(sparkle->sparks->playCount(), 0);  // nothing landed yet

  for (int coin = 1; coin <= 3; ++coin) {
    spawner->SetText();  // a coin lands
    Frame();
    EXPECT_EQ(sparkle->sparks->playCount(), coin);
    EXPECT_EQ(sparkle->sparks->burstCount, 14);
    const Engine::Vector3 seen = camera->WorldToScreenPoint(sparkle->sparks->transform()->position());
    const Engine::Vector2 icon = iconRect->screenPosition();
    EXPECT_NEAR(seen.x, icon.x, 0.5f);
    EXPECT_NEAR(seen.y, icon.y, 0.5f);
    EXPECT_NEAR(seen.z, sparkle->sparkDistance, 1e-3f);
    Frames(2);
  }
  // The flash goes on beside the sparks.
  EXPECT_GT(sparkle->star->color.a, 0.0f);
}

TEST_F(Sparks, BurstsLeaveTheSeededNumbersAlone) {
  Engine::Random::InitState(7);
  const std::uint64_t untouched = Engine::Random::Bits();
  Engine::Random::InitState(7);
  Catch(200, {0.0f, 0.0f, 0.0f});
  Frames(5);
  EXPECT_EQ(feedback->sparks->playCount(), 1);
  EXPECT_EQ(Engine::Random::Bits(), untouched);
}

}  // namespace
