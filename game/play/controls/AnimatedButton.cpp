// The button's press sequence.
#include "game/play/controls/AnimatedButton.h"

#include "engine/tween/TweenShortcuts.h"

void AnimatedButton::Click(bool disableAfterClicked, std::function<void()> onClickedCompleted) {
  Engine::Transform& self = *transform();
  seq = Engine::Tween::NewSequence();
  // The action runs at the bottom of the press, 0.25 s in, and not after the release at 0.35 s.
  seq.Append(Engine::Tween::Scale(self, 0.75f, 0.25f))
      .AppendCallback([me = Engine::Ref<AnimatedButton>(this), disableAfterClicked, done = std::move(onClickedCompleted)] {
        // Runs before the hiding, and even if the button is gone by then.
        if (done) done();
        if (disableAfterClicked && me) me->gameObject()->SetActive(false);
      })
      .Append(Engine::Tween::Scale(self, 1.0f, 0.1f));
}
