// UI model: fill amounts, rectangles under a scaled canvas, hit testing, clicks, immediate mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EngineTestSupport.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/RectTransform.h"

namespace {

using namespace Engine;
using namespace Engine::UI;

class UiTest : public EngineTest::EngineFixture {
 protected:
  Canvas& NewCanvas(float scaleFactor) {
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->scaleFactor = scaleFactor;
    return *canvas;
  }
  // An element under `parent` with the given layout.
  RectTransform& Element(const std::string& name, Component& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                         Vector2 anchored, Vector2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent.transform(), false);
    auto* rect = go->AddComponent<RectTransform>();
    rect->Set(anchorMin, anchorMax, pivot, anchored, size);
    return *rect;
  }
  Button& NewButton(const std::string& name, Component& parent, Vector2 anchored, Vector2 size) {
    RectTransform& rect = Element(name, parent, Vector2(0.5f), Vector2(0.5f), Vector2(0.5f), anchored, size);
    return *rect.gameObject()->AddComponent<Button>();
  }
  void Tap(const Vector2& at, int frame = 0) {
    ScriptedInput::Play(std::make_shared<ScriptedInput>(ScriptedInput().Tap(frame, at)));
  }
};

TEST_F(UiTest, FillAmountClampsToZeroToOne) {
  auto* image = GameObject::Create("bar")->AddComponent<Image>();
  const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {-0.25f, 0.0f}, {1.75f, 1.0f},
                                           {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {1.0f, 1.0f}};
  for (const auto& [in, out] : cases) {
    image->SetFillAmount(in);
    EXPECT_EQ(image->fillAmount(), out) << in;
  }
}

TEST_F(UiTest, NestedRectanglesUnderAScaledCanvas) {
  Canvas& canvas = NewCanvas(2.0f);  // 1080 x 1920 pixels = 540 x 960 canvas units
  EXPECT_EQ(canvas.rectTransform().rect(), (Rect{-270, -480, 540, 960}));
  // A bar stretched along the top, 100 units high, 20 units in from each side.
  RectTransform& bar = Element("bar", canvas, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, 100});
  EXPECT_EQ(bar.rect(), (Rect{-250, -100, 500, 100}));
  EXPECT_EQ(bar.screenRect(), (Rect{40, 1720, 1000, 200}));
  // A 50 x 50 icon anchored at the bar's bottom-left corner, pivot at its own corner, 10 in.
  RectTransform& icon = Element("icon", bar, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50});
  EXPECT_EQ(icon.screenRect(), (Rect{60, 1740, 100, 100}));
  EXPECT_EQ(icon.screenPosition(), Vector2(60, 1740));
  // The world position of an element is its screen position, as the game relies on.
  EXPECT_EQ(Vector2(icon.transform()->position()), Vector2(60, 1740));

  // A new screen size keeps anchored positions: the bar stays at the top.
  Screen::SetResolution(1920, 1080);
  EXPECT_EQ(bar.screenRect(), (Rect{40, 880, 1840, 200}));
  EXPECT_EQ(icon.anchoredPosition(), Vector2(10, 10));
  EXPECT_EQ(icon.screenRect(), (Rect{60, 900, 100, 100}));

  icon.SetScreenPosition({500, 500});
  EXPECT_EQ(icon.screenPosition(), Vector2(500, 500));
}

TEST_F(UiTest, HitTestPicksTheTopmostInteractableButton) {
  Canvas& canvas = NewCanvas(1.0f);
  Button& back = NewButton("back", canvas, {0, 0}, {400, 400});
  Button& front = NewButton("front", canvas, {50, 0}, {200, 200});  // later sibling: on top
  Button& child = NewButton("child", back, {-150, 0}, {50, 50});    // a child of back, left part
  const Vector2 centre{540, 960};
  EXPECT_EQ(EventSystem::Raycast(centre + Vector2(60, 0)), &front);
  EXPECT_EQ(EventSystem::Raycast(centre + Vector2(-100, 150)), &back);
  EXPECT_EQ(EventSystem::Raycast(centre + Vector2(-150, 0)), &child);
  EXPECT_EQ(EventSystem::Raycast(centre + Vector2(300, 0)), nullptr);

  front.interactable = false;  // still on top: it blocks, nothing is clicked there
  EXPECT_EQ(EventSystem::Raycast(centre + Vector2(60, 0)), nullptr);
  front.gameObject()->SetActive(false);  // hidden: the button below is hit
  EXPECT_EQ(EventSystem::Raycast(centre + Vector2(60, 0)), &back);

  // An image drawn over a button blocks it unless it is not a raycast target.
  RectTransform& cover = Element("cover", canvas, Vector2(0.5f), Vector2(0.5f), Vector2(0.5f), {0, 0}, {1000, 1000});
  auto* image = cover.gameObject()->AddComponent<Image>();
  EXPECT_EQ(EventSystem::Raycast(centre), nullptr);
  image->raycastTarget = false;
  EXPECT_EQ(EventSystem::Raycast(centre), &back);
}

TEST_F(UiTest, ATapOnAButtonClicksItOnce) {
  Canvas& canvas = NewCanvas(1.0f);
  Button& button = NewButton("launch", canvas, {0, -500}, {300, 120});
  int clicks = 0;
  button.onClick += [&] { ++clicks; };
  Tap({540, 460});
  Frame();
  EXPECT_EQ(clicks, 0);  // pressed only
  Frame();
  EXPECT_EQ(clicks, 1);
  Frames(3);
  EXPECT_EQ(clicks, 1);

  // Pressed on the button, released elsewhere: no click; mouse press and release: a click.
  ScriptedInput::Play(std::make_shared<ScriptedInput>(
      ScriptedInput().FingerDown(0, 0, {540, 460}).FingerUp(1, 0, {10, 10}).MouseMove(3, {540, 460}).MouseDown(3, 0).MouseUp(4, 0)));
  Frames(5);
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, ImmediateModeRecordsAButtonAndReportsItsClick) {
  auto* owner = GameObject::Create("overlay")->AddComponent<EngineTest::Recorder>(log);
  std::vector<bool> clicked;
  ImmediateGui::Current().Add(owner, [&](GuiContext& gui) {
    clicked.push_back(gui.Button("Show FPS", {864, 0, 216, 192}));  // top-right corner
    gui.Label("fps", {0, 0, 100, 20});
  });
  Tap({900, 1900});  // bottom-left pixels: near the top of the screen
  Frames(3);
  EXPECT_EQ(clicked, (std::vector<bool>{false, true, false}));
  const auto& items = ImmediateGui::Current().lastFrame().items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, GuiItem::Kind::Button);
  EXPECT_EQ(items[0].text, "Show FPS");
  EXPECT_EQ(items[1].text, "fps");

  Object::Destroy(owner->gameObject());
  Frames(2);
  EXPECT_EQ(clicked.size(), 3u);  // the owner is gone before the frame of its destroy is drawn
  EXPECT_TRUE(ImmediateGui::Current().lastFrame().items().empty());
}

// A picture of one colour, as an image library's texture would expose it.
struct SolidPicture {
  int width() const { return 2; }
  int height() const { return 1; }
  std::span<const std::uint8_t> pixels() const { return bytes; }
  std::uint64_t version() const { return 7; }
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(8, 255);
};

TEST_F(UiTest, ImmediateModeRecordsImagesInOrderWithTheirPictures) {
  const auto picture = MakePicture(std::make_shared<const SolidPicture>());
  ImmediateGui::Current().Add(nullptr, [&](GuiContext& gui) {
    gui.Label("before", {0, 0, 10, 10});
    gui.Image(picture, {20, 30, 40, 50});
    gui.Image(nullptr, {0, 0, 5, 5});  // nothing to show: not recorded
  });
  Frames(1);
  const auto& items = ImmediateGui::Current().lastFrame().items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].kind, GuiItem::Kind::Image);
  EXPECT_EQ(items[1].rect, (Rect{20, 30, 40, 50}));
  ASSERT_EQ(items[1].picture, picture);
  EXPECT_EQ(items[1].picture->width(), 2);
  EXPECT_EQ(items[1].picture->pixels().size(), 8u);
  EXPECT_EQ(items[1].picture->version(), 7u);
  EXPECT_EQ(items[0].picture, nullptr);
}

}  // namespace
