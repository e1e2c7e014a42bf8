// The player's input: a drag steers the gun's target over the boss, touches on controls do not,
// and a real tap on the launch button launches a missile only when its bar is charged.
#include "LevelTestSupport.h"
#include "PlayTestSupport.h"
#include "engine/input/ScriptedInput.h"
#include "engine/runtime/World.h"
#include "engine/ui/Button.h"
#include "game/play/controls/AimControl.h"
#include "game/play/controls/LaunchButton.h"
#include "game/play/controls/TouchManager.h"
#include "game/play/copter/CopterGun.h"
#include "game/play/level/PlayScenes.h"
#include "game/play/missile/Rotate.h"
#include "kit/facade/ZelSDK.h"

using namespace PlayTest;

namespace {

class Aiming : public PlayFixture {
 protected:
  Aiming() {
    MainCamera({0.0f, 0.0f, -20.0f});
    touches = Engine::GameObject::Create("TouchManager")->AddComponent<TouchManager>();
    target = Engine::GameObject::Create("GunTarget")->transform();
    target->SetPosition({0.0f, 0.0f, 3.0f});
    aim = Engine::GameObject::Create("AimControl")->AddComponent<AimControl>();
    aim->touchManager = touches;
    aim->target = target;
    aim->centre = {0.0f, 0.0f, 0.0f};
    aim->halfExtents = {5.0f, 5.0f, 5.0f};
  }
  Engine::Vector2 Centre() const {
    return {Engine::Screen::width() / 2.0f, Engine::Screen::height() / 2.0f};
  }
  TouchManager* touches = nullptr;
  Engine::Transform* target = nullptr;
  AimControl* aim = nullptr;
};

TEST_F(Aiming, DragPutsTheTargetUnderTheFingerInsideTheBoss) {
  const Engine::Vector2 c = Centre();
  Engine::ScriptedInput::Play(std::make_shared<Engine::ScriptedInput>(
      Engine::ScriptedInput().FingerDown(0, 0, c).FingerMove(2, 0, c + Engine::Vector2(100.0f, 0.0f))
          .FingerMove(4, 0, c + Engine::Vector2(5000.0f, -5000.0f)).FingerUp(6, 0, c)));
  Frame();  // finger down on the centre of the screen: the boss's centre
  EXPECT_NEAR(target->position().x, 0.0f, 1e-3f);
  EXPECT_NEAR(target->position().y, 0.0f, 1e-3f);
  EXPECT_TRUE(aim->steering());
  Frames(2);  // to the right: the target follows on the plane through the boss
  const float right = target->position().x;
  EXPECT_GT(right, 0.1f);
  EXPECT_LT(right, 5.0f);
  EXPECT_NEAR(target->position().z, 0.0f, 1e-3f);
  Frames(2);  // far off the boss: kept at its edge
  EXPECT_NEAR(target->position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(target->position().y, -5.0f, 1e-3f);
  Frames(2);
  EXPECT_FALSE(aim->steering());
}

TEST_F(Aiming, TouchThatBeginsOnAControlSteersNothing) {
  Engine::GameObject* canvas = Engine::GameObject::Create("Canvas");
  canvas->AddComponent<Engine::UI::Canvas>();
  Engine::GameObject* button = Engine::GameObject::Create("Button");
  button->transform()->SetParent(canvas->transform(), false);
  button->AddComponent<Engine::UI::RectTransform>()->SetSizeDelta({200.0f, 200.0f});
  button->AddComponent<Engine::UI::Button>();
  const Engine::Vector2 c = Centre();
  Engine::ScriptedInput::Play(std::make_shared<Engine::ScriptedInput>(
      Engine::ScriptedInput().FingerDown(0, 0, c).FingerMove(2, 0, c + Engine::Vector2(400.0f, 0.0f)).FingerUp(3, 0, c)));
  Frames(4);
  EXPECT_EQ(target->position(), Engine::Vector3(0.0f, 0.0f, 3.0f));
}

// The launch button of a whole game scene on a tiny level.
class LaunchTaps : public PlayFixture {
 protected:
  LaunchTaps() {
    Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests();
    PlayScenes::Register(ParseLevel(TinyLevelJson("taps", 0.01f, 30), "taps"));
    runtime.Boot("Loading");
    FramesUntilGame();
    button = runtime.world().FindObjectsOfType<LaunchButton>().front();
    gun = button->copterGun;
  }
  ~LaunchTaps() override { Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests(); }
  // Taps the button where it is on the screen; true when the missile held before was launched.
  bool TapLaunches() {
    gun->missileCounter = -1000;  // no automatic launch in the way
    const Engine::Ref<Missile> held = gun->missile;
    const Engine::Vector2 at = button->GetComponent<Engine::UI::RectTransform>()->screenPosition();
    Engine::ScriptedInput::Play(std::make_shared<Engine::ScriptedInput>(Engine::ScriptedInput().Tap(0, at)));
    Frames(3);
    return held && held->rotate && held->rotate->IsRotationEnable;
  }
  LaunchButton* button = nullptr;
  CopterGun* gun = nullptr;
};

TEST_F(LaunchTaps, OnlyATapOnAChargedBarLaunches) {
  // 3 s in: the tutorial's missile is away, the first fill is still running: not charged.
  Frames(60 * 3);
  EXPECT_FALSE(button->charged());
  EXPECT_FALSE(TapLaunches());
  // 6 s in: the first fill has completed and the gun fires.
  Frames(60 * 3);
  ASSERT_TRUE(button->charged());
  ASSERT_FALSE(gun->disableFire);
  EXPECT_TRUE(TapLaunches());
  EXPECT_FALSE(button->charged());
  EXPECT_LT(button->fillImage->fillAmount(), 0.1f);  // the charge starts again
  // A second tap at once finds the bar empty.
  Frames(10);
  EXPECT_FALSE(TapLaunches());
}

TEST_F(LaunchTaps, DemonstratedTapsLaunchNothing) {
  // Through the tutorial's first tap and two fills, nobody touches the screen.
  int launched = 0;
  Engine::Ref<Missile> held = gun->missile;
  gun->missileCounter = -100000;
  for (int frame = 0; frame < 60 * 8; ++frame) {
    Frame();
    gun->missileCounter = std::min(gun->missileCounter, -1000);
    if (gun->missile.get() != held.get()) {
      ++launched;
      held = gun->missile;
    }
  }
  EXPECT_EQ(launched, 1);  // only the tutorial's own first missile
}

}  // namespace
