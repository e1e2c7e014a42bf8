// The play screen's counters at several window sizes and values: inside the window, clear of
// their icons, and the number inside its box.
#include "LevelTestSupport.h"
#include "PlayTestSupport.h"
#include "engine/ui/Text.h"
#include "game/play/hud/FitLabel.h"
#include "game/play/hud/HudScaler.h"
#include "game/play/level/PlayScenes.h"
#include "game/shell/utility/NumberExtensions.h"
#include "kit/facade/ZelSDK.h"

using namespace PlayTest;

namespace {

// Boots a real game scene, then for each window size and value writes the number into both
// counters, steps one frame and measures the resulting screen rectangles. The fixture owns the
// run: it boots on a tiny level and resets the ZelSDK class state at both ends, so that state does
// not pass between tests. A separate test calls the label fitting directly, without a scene.
class HudLayout : public PlayFixture {
 protected:
  HudLayout() {
    Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests();
    // A level ends once the standing share drops below completeShare, and the end screen then
    // replaces the play screen. Here 0.01 of 4 x 30 x 4 = 480 cubes means fewer than 5 left
    // standing, which leaves room for the test's 42 frames.
    PlayScenes::Register(ParseLevel(TinyLevelJson("hud", 0.01f, 30), "hud"));
    runtime.Boot("Loading");
    FramesUntilGame();
  }
  ~HudLayout() override { Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests(); }
  static Engine::UI::RectTransform& Rect(const char* name) {
    Engine::GameObject* go = Engine::GameObject::Find(name);
    EXPECT_NE(go, nullptr) << name;
    return *go->GetComponent<Engine::UI::RectTransform>();
  }
};

bool Inside(const Engine::Rect& r, int w, int h) {
  // The far edges may pass the window by half a pixel; the near edges get no slack.
  return r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= static_cast<float>(w) + 0.5f && r.y + r.height <= static_cast<float>(h) + 0.5f;
}
bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not overlap.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(HudLayout, CountersStayInTheirBoxesForAnyWindowAndValue) {
  const std::pair<int, int> windows[] = {{1080, 1920}, {540, 960}, {720, 1280}, {1920, 1080}, {800, 600}, {320, 480}};
  const std::int32_t values[] = {0, 10, 999, 12345, 999999, 1000000, 2147483647};
  const std::pair<const char*, const char*> counters[] = {{"CoinText", "CoinCounter"}, {"CurrencyText", "WalletIcon"}};
  for (const auto& [w, h] : windows) {
    Engine::Screen::SetResolution(w, h);
    for (const std::int32_t value : values) {
      for (const auto& [textName, iconName] : counters)
        Rect(textName).GetComponent<Engine::UI::Text>()->text = IntegerExtensions::LargeIntToString(value);
      // The checks below need this frame: they read the layout after an update with the new window
      // and texts.
      Frame();
      const float scale = HudScaler::ScaleFor(w, h);
      for (const auto& [textName, iconName] : counters) {
        const auto& box = Rect(textName);
        const auto* label = box.GetComponent<Engine::UI::Text>();
        const std::string where = std::string(textName) + " " + std::to_string(w) + "x" + std::to_string(h) + " " + label->text;
        EXPECT_TRUE(Inside(box.screenRect(), w, h)) << where;
        EXPECT_TRUE(Inside(Rect(iconName).screenRect(), w, h)) << where;
        EXPECT_FALSE(Overlap(box.screenRect(), Rect(iconName).screenRect())) << where;
        // WidthOf works in unscaled units, so the scale brings it to pixels before it meets the
        // screen rectangle.
        EXPECT_LE(FitLabel::WidthOf(label->text, label->fontSize) * scale, box.screenRect().width + 0.5f) << where;
        EXPECT_GE(label->fontSize, 30) << where;  // the longest short form still reads well
      }
    }
  }
}

TEST(FitLabelSize, ShrinksOnlyWhatWouldSpill) {
  // 48 is the starting size and 8 the floor. "999.9K" keeps 48 in a box of 220 but drops to 35 in
  // one of 150; nine digits in a box of 10 stop at 8.
  const struct {
    const char* text;
    float box;
    int size;
  } cases[] = {{"10", 220.0f, 48}, {"999.9K", 220.0f, 48}, {"2.1B", 220.0f, 48}, {"999.9K", 150.0f, 35},
               {"", 10.0f, 48}, {"123456789", 10.0f, 8}};
  for (const auto& c : cases) EXPECT_EQ(FitLabel::SizeFor(c.text, c.box, 48, 8), c.size) << c.text << " " << c.box;
}

}  // namespace
