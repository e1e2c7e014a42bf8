// The launch button's intro, fill loop and press animation.
#include "game/play/controls/LaunchButton.h"

#include "engine/tween/TweenShortcuts.h"
#include "game/play/controls/Hand.h"
#include "game/play/copter/CopterGun.h"

void LaunchButton::Start() { StartCoroutine(IntroRoutine()); }

Engine::Routine LaunchButton::IntroRoutine() {
  if (CopterGun* gun = copterGun) gun->LaunchMissileFirst();
  co_await Engine::WaitForSeconds(kFirstTapDelay);
  DemonstrateTap(0.0f);
  co_await Engine::WaitForSeconds(kFillDelay);
  FillLaunchBar();
}

void LaunchButton::DemonstrateTap(float clickDelay) {
  Hand* pointer = hand;
  if (!pointer) return;
  const Engine::Ref<LaunchButton> me(this);
  pointer->Move(transform()->position(), kHandTravel);
  pointer->Click(clickDelay, [me] {
    if (me) me->AnimateClick();
  });
}

void LaunchButton::FillLaunchBar() {
  fillElapsed_ = 0.0f;
  Engine::UI::Image* bar = fillImage;
  if (!bar) return;
  bar->SetFillAmount(0.0f);
  const Engine::Ref<LaunchButton> me(this);
  Engine::Tween::FillAmount(*bar, 1.0f, kFillDuration)
      .SetEase(Engine::Tween::Ease::Linear)
      .OnUpdate([me] {
        if (!me) return;
        me->fillElapsed_ += Engine::Time::deltaTime();
        if (me->fillElapsed_ >= me->timer) {
          me->fillElapsed_ = 0.0f;
          me->DemonstrateTap(kHandTravel);
        }
      })
      .OnComplete([me] {
        if (me) me->Complete();
      });
}

void LaunchButton::AnimateClick() {
  if (punchTween.IsActive()) punchTween.Kill();
  punchTween = Engine::Tween::PunchScale(*transform(), Engine::Vector3(-0.25f), 0.2f, 10, 1.0f);
}

void LaunchButton::Complete() { FillLaunchBar(); }
