// The coin's flight sequence.
#include "game/play/coins/Coin.h"

#include "engine/tween/TweenShortcuts.h"

void Coin::Move(const Engine::Vector3& firstPos, const Engine::Vector3& target, std::function<void()> completedAction) {
  using Engine::Tween::Ease;
  Engine::Transform& tr = *transform();
  // The coin starts at no size, so that the first step makes it pop up from nothing.
  tr.SetLocalScale(Engine::Vector3(0.0f));
  seq = Engine::Tween::NewSequence();
  seq.Append(Engine::Tween::Scale(tr, 0.6f, 0.2f).SetEase(Ease::OutBack))
      .Append(Engine::Tween::Move(tr, firstPos, 0.25f).SetEase(Ease::InBack))
      .Append(Engine::Tween::Move(tr, target, 0.25f).SetEase(Ease::OutQuart))
      .OnComplete([self = Engine::Ref<Coin>(this), done = std::move(completedAction)] {
        // Stands outside the check on the coin, so the arrival is still reported if the coin
        // itself no longer exists.
        if (done) done();
        if (self) self->gameObject()->SetActive(false);
      });
}
