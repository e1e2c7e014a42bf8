// Coin bursts and the counter.
#include "game/play/coins/CoinSpawner.h"

#include "game/play/coins/Coin.h"
#include "game/shell/utility/NumberExtensions.h"

void CoinSpawner::Spawn() {
  const Engine::Transform* start = firstPoint;
  const Engine::Transform* counter = target;
  if (!start || !counter || !coinTemplate) return;
  for (const auto& point : spawnPoints) {
    if (!point) continue;
    Coin* coin = Engine::Instantiate(coinTemplate, start->position(), Engine::IdentityRotation(), transform());
    if (!coin) continue;
    // The counter's position is read here once, so a coin in flight does not follow a counter that
    // moves. Five valid spawn points add 5 * 10 = 50, in steps as the coins land.
    coin->Move(point->position(), counter->position(), [self = Engine::Ref<CoinSpawner>(this)] {
      if (self) self->SetText();
    });
  }
}

void CoinSpawner::SetText() {
  coinAmount += kCoinValue;
  // The amount has grown already, even when there is no label to show it.
  if (Engine::UI::Text* label = coinText) label->text = IntegerExtensions::LargeIntToString(coinAmount);
}
