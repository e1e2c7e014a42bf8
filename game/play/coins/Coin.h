// Coin: one coin of a burst; pops up, swings out to its spawn point and flies to the counter.
#pragma once

#include <functional>

#include "engine/Engine.h"
#include "engine/tween/Tween.h"

class Coin : public Engine::Component {
 public:
  Engine::Tween::Sequence seq;

  // Arrives 0.7 s later; calls completedAction (when given), then hides the coin.
  void Move(const Engine::Vector3& firstPos, const Engine::Vector3& target, std::function<void()> completedAction);
};
