// Bar tweens and the coin burst at their end.
#include "game/play/boss/ProgressBar.h"

#include "engine/tween/TweenShortcuts.h"
#include "game/play/coins/CoinSpawner.h"

void ProgressBar::UpdateProgressBar(float progress) {
  using Engine::Tween::Ease;
  if (Engine::UI::Image* fill = fillImage) Engine::Tween::FillAmount(*fill, progress, kFillDuration).SetEase(Ease::Linear);
  if (Engine::UI::Image* delayed = fillImageDelayed) {
    // The burst hangs on this tween alone, so without a delayed image an update ends in no coins.
    // It completes 0.4 + 0.25 = 0.65 s after the call, by when the bar may be gone, hence the
    // checked reference.
    Engine::Tween::FillAmount(*delayed, progress, kFillDuration)
        .SetEase(Ease::Linear)
        .SetDelay(kDelayedFillDelay)
        .OnComplete([self = Engine::Ref<ProgressBar>(this)] {
          if (self) self->Complete();
        });
  }
}

void ProgressBar::Complete() {
  if (CoinSpawner* spawner = coinSpawner) spawner->Spawn();
}
