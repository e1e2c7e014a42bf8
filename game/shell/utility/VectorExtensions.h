// Small vector and transform helpers: facing tests, delayed calls, 2-D/3-D conversions.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

struct TransformExtensions {
  // Whether the angle between the object's forward and the direction to `position` is below
  // `maxAngleForLooking` degrees.
  static bool IsTransformLookingAt(const Engine::Transform& transform, const Engine::Vector3& position,
                                   float maxAngleForLooking);
};

struct BehaviourExtensions {
  // Calls `action` after `time` seconds of game time, through a routine on `owner`; the call is
  // lost when the owner's object is deactivated or destroyed first.
  static void Invoke(Engine::Component& owner, std::function<void()> action, float time);
};

namespace Engine::UI {
class Canvas;
}

struct ConversionExtentions {
  // Only for camera-space canvases: the screen point relative to the canvas centre in canvas
  // units. Other render modes log an error and give (0, 0).
  static Engine::Vector2 ScreenToCanvasPosition(const Engine::Vector2& screenPosition, Engine::UI::Canvas& canvas);
  // Counter-clockwise turn of a 2-D vector.
  static Engine::Vector2 Rotate(const Engine::Vector2& v, float degrees);
  static Engine::Vector3 Right(const Engine::Vector3& b, const Engine::Vector3& refAxis);
  static Engine::Vector2 XZ(const Engine::Vector3& b);
  static Engine::Vector3 X_Z(const Engine::Vector2& b, float yValue);
  static bool DistanceCheck(const Engine::Vector3& origin, const Engine::Vector3& pointToCheck, float distanceToCheck);
};

// Angle in degrees between two directions; 0 when either is (almost) zero.
float AngleBetween(const Engine::Vector3& from, const Engine::Vector3& to);
