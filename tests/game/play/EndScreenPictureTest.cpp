// The end screen as a player sees it, drawn headless and compared with a stored picture within
// a tolerance (the world behind the panel may move a little between renderer versions).
// COPTER_UPDATE_GOLDEN=1 rewrites the stored picture instead.
#include <cstdlib>
#include <functional>

#include "LevelTestSupport.h"
#include "PlayTestSupport.h"
#include "engine/runtime/World.h"
#include "game/play/level/LevelFlow.h"
#include "game/play/level/PlayScenes.h"
#include "kit/facade/ZelSDK.h"
#include "render/Png.h"
#include "render/Render.h"
#include "render/UiArt.h"

using namespace PlayTest;

namespace {

const std::filesystem::path kGolden = std::filesystem::path(COPTER_TEST_SOURCE_DIR) / "golden" / "end-screen.png";

// The share of pixels whose channels all lie within `tolerance` of the other picture's.
double Matching(const Engine::Texture2D& a, const Engine::Texture2D& b, int tolerance) {
  int same = 0, total = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const Engine::Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      ++total;
      same += std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
    }
  return total ? static_cast<double>(same) / total : 0.0;
}

class EndScreenPicture : public PlayFixture {
 protected:
  EndScreenPicture() { Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests(); }
  ~EndScreenPicture() override {
    host.reset();
    Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests();
  }
  std::unique_ptr<Engine::Render::RenderHost> host;
};

TEST_F(EndScreenPicture, MatchesTheStoredPicture) {
  Engine::Screen::SetResolution(270, 480);
  Engine::Random::InitState(2);
  PlayScenes::Register(ParseLevel(TinyLevelJson("picture", 0.5f), "picture"));
  Engine::Render::RenderOptions options;
  options.drawEveryFrame = false;
  try {
    host = Engine::Render::Attach(runtime, options);
  } catch (const Engine::Render::RenderError& e) {
    GTEST_SKIP() << "no headless rendering here: " << e.what();
  }
  Engine::Render::RegisterUiArt(*host, 64);
  runtime.Boot("Loading");
  LevelFlow* flow = nullptr;
  for (int i = 0; i < 60 * 20 && !(flow && flow->state() == LevelFlow::State::Ended); ++i) {
    Frame();
    const auto found = runtime.world().FindObjectsOfType<LevelFlow>();
    flow = found.empty() ? nullptr : found.front();
  }
  ASSERT_TRUE(flow && flow->state() == LevelFlow::State::Ended);
  host->RenderFrame();
  const Engine::Texture2D picture = host->Capture();
  ASSERT_EQ(picture.width(), 270);
  if (std::getenv("COPTER_UPDATE_GOLDEN")) {
    ASSERT_TRUE(Engine::Render::WritePng(kGolden.string(), picture));
    GTEST_SKIP() << "stored " << kGolden;
  }
  const auto golden = Engine::Render::ReadPng(kGolden.string());
  ASSERT_TRUE(golden) << kGolden;
  ASSERT_EQ(golden->width(), picture.width());
  ASSERT_EQ(golden->height(), picture.height());
  EXPECT_GT(Matching(picture, *golden, 24), 0.97);
  // And it is the end screen: the panel's dark blue covers the centre.
  const Engine::Color32 centre = picture.GetPixel(135, 300);
  EXPECT_LT(centre.r, 60);
}

}  // namespace
