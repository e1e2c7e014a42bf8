// Random points in rectangles.
#include "game/shell/utility/RectExtensions.h"

#include "engine/math/Random.h"

// Draws x first and then y, since a braced list evaluates from left to right.
Engine::Vector2 RectExtensions::GetRandomPointInRect(const Engine::Rect& rect) {
  return {Engine::Random::Range(rect.min().x, rect.max().x), Engine::Random::Range(rect.min().y, rect.max().y)};
}
