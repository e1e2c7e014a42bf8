// The hand's ride on the knob and its tap trips.
#include "game/play/controls/Hand.h"

#include "engine/tween/TweenShortcuts.h"
#include "game/play/controls/JoystickHandle.h"

using Engine::Tween::Ease;

// Without a joystick or knob this gives the hand's own place, so callers need no check and the
// hand just stays where it is.
Engine::Vector3 Hand::KnobPosition() const {
  const JoystickHandle* joystick = joystickHandle;
  const Engine::UI::RectTransform* knob = joystick ? joystick->Handle() : nullptr;
  return knob ? knob->transform()->position() : transform()->position();
}

void Hand::Update() {
  if (withJoystick) transform()->SetPosition(KnobPosition());
}

void Hand::Move(const Engine::Vector3& pos, float moveDuration, std::function<void()> completedAction) {
  // Must be off during the trip, or Update would put the hand back on the knob each frame.
  withJoystick = false;
  if (JoystickHandle* joystick = joystickHandle) joystick->Suspend();
  Engine::Tween::Move(*transform(), pos, moveDuration)
      .SetEase(Ease::Linear)
      .OnComplete([done = std::move(completedAction)] {
        if (done) done();
      });
}

// Does not let go of the joystick itself, so a tap away from the knob needs Move called first. The
// action runs at delay + 0.2 s, when the press is deepest, and the way back starts after the
// release, at delay + 0.3 s.
void Hand::Click(float delay, std::function<void()> completedAction) {
  Engine::Transform& self = *transform();
  sequence = Engine::Tween::NewSequence();
  sequence.Append(Engine::Tween::Scale(self, kPressScale, kPressDuration))
      .AppendCallback([done = std::move(completedAction)] {
        if (done) done();
      })
      .Append(Engine::Tween::Scale(self, 1.0f, kReleaseDuration))
      .SetDelay(delay)
      .OnComplete([me = Engine::Ref<Hand>(this)] {
        if (me) me->BackToJoystick();
      });
}

void Hand::BackToJoystick() {
  Engine::Tween::Move(*transform(), KnobPosition(), kReturnDuration)
      .SetEase(Ease::Linear)
      .OnComplete([me = Engine::Ref<Hand>(this)] {
        if (!me) return;
        // Riding resumes only on arrival; any earlier and Update would snap the hand to the knob.
        me->withJoystick = true;
        if (JoystickHandle* joystick = me->joystickHandle) joystick->Continue();
      });
}
