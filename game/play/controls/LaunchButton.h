// LaunchButton: starts the run by launching the first missile, then fills its charge bar in a
// loop while the hand demonstrates a tap near the end of each fill. A completed fill charges the
// button; the player's own tap on a charged button launches a missile and restarts the fill.
#pragma once

#include "engine/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

class Hand;
class CopterGun;

class LaunchButton : public Engine::Component {
 public:
  static constexpr float kFirstTapDelay = 1.5f;
  static constexpr float kFillDelay = 0.5f;
  static constexpr float kFillDuration = 3.0f;
  static constexpr float kHandTravel = 0.25f;

  Engine::Ref<Engine::UI::Image> fillImage;
  Engine::Ref<Hand> hand;
  Engine::Ref<CopterGun> copterGun;
  float timer = 2.75f;
  Engine::Tween::Tweener punchTween;

  void Start() override;
  void OnDestroy() override;

  void FillLaunchBar();
  void AnimateClick();
  void Complete();

  // The player's tap (the button's click): launches the held missile when charged and the gun
  // is firing; otherwise only the press animation plays. True when a missile was launched.
  bool Press();
  bool charged() const { return charged_; }

 private:
  Engine::Routine IntroRoutine();
  void DemonstrateTap(float clickDelay);
  float fillElapsed_ = 0.0f;
  Engine::Tween::Tweener fillTween_;
  bool charged_ = false;
  Engine::Event<>::Handler clickToken_;
};
