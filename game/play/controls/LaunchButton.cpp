// The launch button's intro, fill loop and press animation.
#include "game/play/controls/LaunchButton.h"

#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Button.h"
#include "game/play/controls/Hand.h"
#include "game/play/copter/CopterGun.h"

void LaunchButton::Start() {
  if (auto* button = GetComponent<Engine::UI::Button>()) {
    const Engine::Ref<LaunchButton> me(this);
    // The token is kept so that OnDestroy can take off just this handler.
    clickToken_ = button->onClick += [me] {
      if (me) me->Press();
    };
  }
  StartCoroutine(IntroRoutine());
}

void LaunchButton::OnDestroy() {
  if (auto* button = GetComponent<Engine::UI::Button>()) button->onClick -= clickToken_;
}

// The missile goes at once, the hand sets out after 1.5 s and the first fill starts at 2 s.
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
  // Both tweens start together, so a click delay equal to the travel time makes the press begin as
  // the hand arrives.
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
  fillTween_ = Engine::Tween::FillAmount(*bar, 1.0f, kFillDuration)
      .SetEase(Engine::Tween::Ease::Linear)
      .OnUpdate([me] {
        if (!me) return;
        me->fillElapsed_ += Engine::Time::deltaTime();
        // With the timer at 2.75 the hand leaves 0.25 s before the fill ends and arrives as it
        // completes. The reset limits this to one tap per fill, as the time left cannot reach the
        // timer again.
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

void LaunchButton::Complete() {
  // Charges do not add up: further fills leave a charged button as it is. Without a fill image no
  // tween runs, so this is not reached from the loop.
  charged_ = true;
  FillLaunchBar();
}

bool LaunchButton::Press() {
  AnimateClick();
  CopterGun* gun = copterGun;
  // A refused tap returns before the charge is spent, so a charged button stays ready until the
  // gun can fire.
  if (!charged_ || !gun || !gun->isActiveAndEnabled() || gun->disableFire || !gun->missile) return false;
  charged_ = false;
  gun->StartCoroutine(gun->MissileLaunchRoutine());
  // The charge starts again from empty; the old fill must not complete and charge it.
  fillTween_.Kill();
  FillLaunchBar();
  return true;
}
