// Random points in rectangles.
#pragma once

#include "engine/math/Math.h"
#include "engine/ui/Rect.h"

struct RectExtensions {
  // x and y drawn from the engine's generator, both ends included.
  static Engine::Vector2 GetRandomPointInRect(const Engine::Rect& rect);
};
