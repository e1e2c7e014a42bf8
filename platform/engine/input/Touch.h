// One finger on the screen as seen in the current frame.
#pragma once

#include "engine/math/Math.h"

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0.0f};       // pixels from the bottom-left corner
  Vector2 deltaPosition{0.0f};  // since the previous frame; zero in the Began frame
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

}  // namespace Engine
