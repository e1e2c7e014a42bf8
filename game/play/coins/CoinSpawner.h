// CoinSpawner: a burst of coins, one per spawn point, and the coin counter they fly to.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Text.h"

class Coin;

class CoinSpawner : public Engine::Component {
 public:
  static constexpr std::int32_t kCoinValue = 10;

  Engine::Ref<Engine::Transform> firstPoint;
  Engine::Ref<Engine::Transform> target;
  std::vector<Engine::Ref<Engine::Transform>> spawnPoints;
  Engine::TemplateOf<Coin> coinTemplate;
  std::int32_t coinAmount = 0;
  Engine::Ref<Engine::UI::Text> coinText;

  void Spawn();
  // One coin arrived: the counter shows 10 more (the stored wallet is not touched).
  void SetText();
};
