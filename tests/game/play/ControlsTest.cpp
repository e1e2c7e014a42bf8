// Touch polling, the joystick knob, the launch button's intro and fill loop, and the hand.
#include "PlayTestSupport.h"
#include "engine/input/ScriptedInput.h"
#include "game/play/controls/AnimatedButton.h"
#include "game/play/controls/Hand.h"
#include "game/play/controls/JoystickHandle.h"
#include "game/play/controls/LaunchButton.h"
#include "game/play/controls/TouchManager.h"

using namespace PlayTest;
using Phase = TouchInput::TouchPhase;

namespace {

// Records every callback of one TouchManager in call order, with the TouchInput it was handed, so
// a test can check both the sequence of names and the touch as it stood at that moment.
class Touches : public PlayFixture {
 protected:
  void SetUp() override {
    manager = Engine::GameObject::Create("TouchManager")->AddComponent<TouchManager>();
    manager->onTouchBegan = [this](TouchInput t) { seen.push_back({"began", t}); };
    manager->onTouchMoved = [this](TouchInput t) { seen.push_back({"moved", t}); };
    manager->onTouchEnded = [this](TouchInput t) { seen.push_back({"ended", t}); };
    // This callback passes no touch, so an empty TouchInput fills the pair; `second` means
    // something only for the other three names.
    manager->OnTouch = [this] { seen.push_back({"touch", {}}); };
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& s : seen) out.push_back(s.first);
    return out;
  }
  TouchManager* manager = nullptr;
  std::vector<std::pair<std::string, TouchInput>> seen;
};

}  // namespace

// Four frames run, yet the tap gives just three calls, with no moved between began and ended.
// Afterwards the manager's own touch is back to NotActive while its last position stays readable.
TEST_F(Touches, TapInConsecutiveFramesStartsAndEnds) {
  auto timeline = std::make_shared<Engine::ScriptedInput>();
  timeline->Tap(1, {300.0f, 400.0f});
  Engine::ScriptedInput::Play(timeline);
  Frames(4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"began", "touch", "ended"}));
  EXPECT_EQ(seen[0].second.FirstScreenPosition, Engine::Vector2(300.0f, 400.0f));
  EXPECT_EQ(manager->_touch.Phase, Phase::NotActive);
  EXPECT_EQ(manager->_touch.ScreenPosition, Engine::Vector2(300.0f, 400.0f));  // kept
}

// The first frame yields began and touch, and each of the other four yields a moved even while the
// finger rests. The delta is per frame, not measured from the first contact: the step from (100,
// 100) to (130, 90) shows once as (30, -10), then drops back to zero.
TEST_F(Touches, HeldFingerMovesEveryFrameAndStopsWhenInactive) {
  auto timeline = std::make_shared<Engine::ScriptedInput>();
  timeline->FingerDown(0, 0, {100.0f, 100.0f}).FingerMove(2, 0, {130.0f, 90.0f});
  Engine::ScriptedInput::Play(timeline);
  Frames(5);
  ASSERT_EQ(Names(), (std::vector<std::string>{"began", "touch", "moved", "moved", "moved", "moved"}));
  EXPECT_EQ(seen[2].second.DeltaScreenPosition, Engine::Vector2(0.0f));
  EXPECT_EQ(seen[3].second.DeltaScreenPosition, Engine::Vector2(30.0f, -10.0f));
  EXPECT_EQ(seen[4].second.DeltaScreenPosition, Engine::Vector2(0.0f));
  // The finger is still down here, so the unchanged count of six shows that an inactive manager
  // sends neither moved nor ended.
  manager->isActive = false;
  Frames(3);
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(Touches, SecondManagerRemovesOnlyItsComponent) {
  Engine::GameObject* other = Engine::GameObject::Create("Other");
  // Held as a Ref because that tests false once its component is destroyed, which the check below
  // needs.
  Engine::Ref<TouchManager> second = other->AddComponent<TouchManager>();
  Frame();
  EXPECT_EQ(TouchManager::Instance.get(), manager);
  EXPECT_FALSE(second);
  EXPECT_TRUE(Engine::Ref<Engine::GameObject>(other));
}

namespace {

// The knob is a child of the base, and the crosshair is the base's sibling at the same spot, so
// the knob is drawn to the base's centre until a test moves the crosshair.
class Joystick : public PlayFixture {
 protected:
  void SetUp() override {
    Engine::GameObject* canvas = Engine::GameObject::Create("Canvas");
    canvas->AddComponent<Engine::UI::Canvas>();
    auto rect = [&](const char* name, Engine::Transform& parent, Engine::Vector2 at, Engine::Vector2 size) {
      Engine::GameObject* go = Engine::GameObject::Create(name);
      go->transform()->SetParent(&parent, false);
      auto* r = go->AddComponent<Engine::UI::RectTransform>();
      r->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, size);
      return r;
    };
    // The width of 200 gives a radius of 100, on which the tests' figures rest: a crosshair 10 to
    // the right means an input of 0.1, and a full input puts the knob at x = 100.
    base = rect("Base", *canvas->transform(), {0.0f, -500.0f}, {200.0f, 200.0f});
    knob = rect("Knob", *base->transform(), {0.0f, 0.0f}, {50.0f, 50.0f});
    crosshair = rect("Crosshair", *canvas->transform(), {0.0f, -500.0f}, {10.0f, 10.0f});
    joystick = base->gameObject()->AddComponent<JoystickHandle>();
    joystick->background = base;
    joystick->handle = knob;
    joystick->crosshair = crosshair;
  }
  Engine::UI::RectTransform* base = nullptr;
  Engine::UI::RectTransform* knob = nullptr;
  Engine::UI::RectTransform* crosshair = nullptr;
  JoystickHandle* joystick = nullptr;
};

}  // namespace

TEST_F(Joystick, KnobHalvesItsWayToTheCrosshairOffset) {
  knob->SetAnchoredPosition({40.0f, -20.0f});
  for (float expected : {20.0f, 10.0f, 5.0f}) {
    Frame();
    EXPECT_FLOAT_EQ(knob->anchoredPosition().x, expected);
    EXPECT_FLOAT_EQ(knob->anchoredPosition().y, -expected / 2.0f);
  }
  // Far to the right: the input is cut to length 1, so the knob heads for the base's edge.
  crosshair->SetAnchoredPosition({1000.0f, -500.0f});
  // Forty halvings of the gap from 5 to 100 leave far less than the tolerance.
  Frames(40);
  EXPECT_NEAR(joystick->input.x, 1.0f, 1e-5f);
  EXPECT_NEAR(knob->anchoredPosition().x, 100.0f, 1e-3f);

  // Suspend centres the knob at once and holds it there although the crosshair is still far to the
  // right. The first frame after Continue then covers half the way from 0 to 100, hence 50.
  joystick->Suspend();
  EXPECT_EQ(knob->transform()->localPosition(), Engine::Vector3(0.0f));
  Frames(3);
  EXPECT_EQ(knob->anchoredPosition(), Engine::Vector2(0.0f));
  joystick->Continue();
  Frame();
  EXPECT_NEAR(knob->anchoredPosition().x, 50.0f, 1e-3f);
}

TEST_F(Joystick, DeadZoneAndHandleInput) {
  joystick->deadZone = 0.2f;
  crosshair->SetAnchoredPosition({10.0f, -500.0f});  // 0.1 of the radius
  Frame();
  EXPECT_EQ(joystick->input, Engine::Vector2(0.0f));
  // Set by hand to a value that differs from the direction passed next, so the middle case shows
  // that a length between the dead zone and 1 leaves the input alone. Above 1 the direction
  // replaces it; below the dead zone it becomes zero.
  joystick->input = {0.3f, 0.3f};
  joystick->HandleInput(0.5f, {0.7f, 0.7f}, {1.0f, 1.0f}, nullptr);
  EXPECT_EQ(joystick->input, Engine::Vector2(0.3f, 0.3f));
  joystick->HandleInput(2.0f, {0.6f, 0.8f}, {1.0f, 1.0f}, nullptr);
  EXPECT_EQ(joystick->input, Engine::Vector2(0.6f, 0.8f));
  joystick->HandleInput(0.1f, {0.6f, 0.8f}, {1.0f, 1.0f}, nullptr);
  EXPECT_EQ(joystick->input, Engine::Vector2(0.0f));
}

namespace {

class Tutorial : public Joystick {
 protected:
  void SetUp() override {
    // Must come first: the hand is given the joystick that this call creates.
    Joystick::SetUp();
    hand = Engine::GameObject::Create("Hand")->AddComponent<Hand>();
    hand->joystickHandle = joystick;
    Engine::GameObject* go = Engine::GameObject::Create("LaunchButton");
    go->transform()->SetPosition({800.0f, 300.0f, 0.0f});
    button = go->AddComponent<LaunchButton>();
    button->hand = hand;
    Engine::GameObject* fill = Engine::GameObject::Create("Fill");
    button->fillImage = fill->AddComponent<Engine::UI::Image>();
  }
  Hand* hand = nullptr;
  LaunchButton* button = nullptr;
};

}  // namespace

TEST_F(Tutorial, HandTapsAtOneAndAHalfSecondsThenLateInEveryFill) {
  std::vector<int> departures;  // frames in which the hand leaves the knob
  std::vector<int> presses;     // frames in which the button's press animation starts
  const void* press = nullptr;
  bool riding = true;
  for (int frame = 1; frame <= 60 * 9; ++frame) {
    Frame();
    if (riding && !hand->withJoystick) departures.push_back(frame);
    riding = hand->withJoystick;
    // A different core means a new tween has replaced the last one, and so a new press has begun.
    if (button->punchTween.core().get() != press && button->punchTween) presses.push_back(frame);
    press = button->punchTween.core().get();
    if (frame == 107) {
      EXPECT_EQ(hand->transform()->position(), Engine::Vector3(800.0f, 300.0f, 0.0f));  // on the button
      EXPECT_FALSE(joystick->isMoving);
    }
    if (frame == 130) {
      EXPECT_TRUE(hand->withJoystick);  // back on the knob
      EXPECT_TRUE(joystick->isMoving);
    }
  }
  // Start runs in frame 1 (time 0); the fills start at 2 s and last 3 s each.
  ASSERT_EQ(departures.size(), 3u);
  // At 60 frames a second, 90 frames are 1.5 s. The later departures come 165 frames, or 2.75 s,
  // into the fills that start at 2 s and 5 s.
  EXPECT_NEAR(departures[0], 1 + 90, 1);
  EXPECT_NEAR(departures[1], 1 + 120 + 165, 1);
  EXPECT_NEAR(departures[2], 1 + 300 + 165, 1);
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_NEAR(presses[0], departures[0] + 12, 1);  // at the end of the hand's press
  EXPECT_NEAR(presses[1], departures[1] + 15 + 12, 1);
  // The third fill starts at 8 s, which is frame 481, so at frame 540 it has run 59 of its 180
  // frames, about 0.33.
  EXPECT_NEAR(button->fillImage->fillAmount(), (540.0f - 481.0f) / 180.0f, 0.02f);
}

// The callback and the hiding both wait for the press animation, which ends between frames 14 and
// 16; `true` asks for the hiding.
TEST_F(Tutorial, AnimatedButtonPressesAndMayHideItself) {
  auto* animated = button->gameObject()->AddComponent<AnimatedButton>();
  int called = 0;
  animated->Click(true, [&] { ++called; });
  Frames(14);
  EXPECT_EQ(called, 0);
  EXPECT_LT(animated->transform()->localScale().x, 0.8f);
  Frames(2);
  EXPECT_EQ(called, 1);
  EXPECT_FALSE(animated->gameObject()->activeSelf());
}
