// CurrencyCanvas: shows the stored wallet in short form; small rises appear at once, other
// changes count to the new value.
#pragma once

#include "engine/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"

class CurrencyCanvas : public Engine::Component {
 public:
  static constexpr float kCountDuration = 0.5f;

  Engine::Ref<Engine::UI::Text> CurrencyText;
  float currencyOld = 0.0f;
  Engine::Tween::Tweener curTween;

  void Start() override;
  void CurrencyUpdated();

 private:
  void Show(float value);
};
