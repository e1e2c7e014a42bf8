// TouchInput: the first finger on the screen as the game sees it, and the callback type that
// receives it.
#pragma once

#include <functional>

#include "engine/math/Math.h"

struct TouchInput {
  enum class TouchPhase { Started = 0, Moved = 1, Ended = 2, NotActive = 3 };

  Engine::Vector2 FirstWorldPosition{0.0f};
  Engine::Vector2 WorldPosition{0.0f};
  Engine::Vector2 FirstScreenPosition{0.0f};
  Engine::Vector2 ScreenPosition{0.0f};
  Engine::Vector2 DeltaScreenPosition{0.0f};
  Engine::Vector2 DeltaWorldPosition{0.0f};
  TouchPhase Phase = TouchPhase::Started;
};

using TouchEvent = std::function<void(TouchInput)>;
