// EndScreen: the result panel on the end canvas: the level's title, the coins banked, an offer
// to double them with a rewarded ad, and "Next". It only shows; LevelFlow decides.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class EndScreen : public Engine::Component {
 public:
  Engine::Ref<Engine::GameObject> panel;  // hidden while the level is played
  Engine::Ref<Engine::UI::Text> title;
  Engine::Ref<Engine::UI::Text> coins;
  Engine::Ref<Engine::UI::Button> doubleButton;
  Engine::Ref<Engine::UI::Text> doubleLabel;
  Engine::Ref<Engine::UI::Button> nextButton;

  void Awake() override;

  // Shows the result of a finished level; the double offer is live only when an ad is ready.
  void Show(int levelNumber, std::int32_t earned, bool doubleOffered);
  // After the reward: the new amount, and the offer is gone.
  void ShowDoubled(std::int32_t earned);
  bool shown() const;
};
