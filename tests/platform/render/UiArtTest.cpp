// The drawn interface pictures: every sprite the game names exists, with see-through corners
// where the shape is round and the shape's own colour at its heart.
#include <gtest/gtest.h>

#include "render/UiArt.h"

namespace {

using Engine::Color32;

TEST(UiArt, EverySpriteIsDrawnWithItsShape) {
  const auto art = Engine::Render::DrawUiArt(64);
  const struct {
    const char* name;
    bool roundCorners;  // a corner pixel is transparent
    bool solidCentre;   // the centre pixel is opaque
  } cases[] = {{"crosshair", true, true},     {"coin", true, true},        {"hand", true, false},
               {"launch_button", true, true}, {"wallet", true, false},     {"joystick_base", true, false},
               {"joystick_knob", true, true}, {"button", true, true},      {"panel", true, true},
               {"bar_back", true, true},      {"bar_fill", true, true},    {"sparkle", true, true}};
  for (const auto& c : cases) {
    const auto found = art.find(c.name);
    ASSERT_NE(found, art.end()) << c.name;
    const Engine::Texture2D& t = *found->second;
    EXPECT_GE(t.width(), t.height()) << c.name;
    if (c.roundCorners) {
      EXPECT_EQ(t.GetPixel(0, 0).a, 0) << c.name;
    }
    if (c.solidCentre) {
      EXPECT_EQ(t.GetPixel(t.width() / 2, t.height() / 2).a, 255) << c.name;
    }
  }
  // Distinct pictures: the crosshair is hollow between its ring and its dot, the coin is not.
  const auto& crosshair = *art.at("crosshair");
  const auto& coin = *art.at("coin");
  EXPECT_EQ(crosshair.GetPixel(32 + 10, 32).a, 0);
  EXPECT_EQ(coin.GetPixel(32 + 10, 32).a, 255);
  const Color32 gold = coin.GetPixel(32, 32 - 20);
  EXPECT_GT(gold.r, gold.b + 100);
  EXPECT_EQ(art.at("bar_fill")->width(), 4 * 64);
}

TEST(UiArt, EdgesAreSmoothed) {
  const auto coin = Engine::Render::DrawUiArt(128).at("coin");
  int partial = 0;
  for (const Color32& p : coin->GetPixels32()) partial += p.a > 0 && p.a < 255;
  EXPECT_GT(partial, 100);  // a rim of partly covered pixels, not a jagged cut
}

}  // namespace
