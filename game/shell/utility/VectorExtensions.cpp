// Vector and transform helpers.
#include "game/shell/utility/VectorExtensions.h"

#include <algorithm>
#include <cmath>

#include "engine/async/Routine.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

// Holds stateless helpers for angles, delayed calls and conversions between 2-D, 3-D and canvas
// coordinates. The facing test builds on the angle function, and the delayed call hands its
// function to a routine run by the owner component.
float AngleBetween(const Engine::Vector3& from, const Engine::Vector3& to) {
  const float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the quotient just past 1, where acos gives NaN and the facing test would
  // fail for a target straight ahead.
  const float cosine = std::clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
  return glm::degrees(std::acos(cosine));
}

bool TransformExtensions::IsTransformLookingAt(const Engine::Transform& transform, const Engine::Vector3& position,
                                               float maxAngleForLooking) {
  // A position equal to the transform's own gives angle 0, so it counts as looked at for any
  // positive limit.
  return AngleBetween(transform.forward(), position - transform.position()) < maxAngleForLooking;
}

namespace {

// Takes the action by value so that the coroutine frame owns it; a reference could dangle once the
// caller returns during the wait.
Engine::Routine CallAfter(std::function<void()> action, float time) {
  co_await Engine::WaitForSeconds(time);
  action();
}

}  // namespace

void BehaviourExtensions::Invoke(Engine::Component& owner, std::function<void()> action, float time) {
  // Calling an empty std::function throws, so it is dropped here and not after the delay.
  if (!action) return;
  owner.StartCoroutine(CallAfter(std::move(action), time));
}

Engine::Vector2 ConversionExtentions::Rotate(const Engine::Vector2& v, float degrees) {
  const float theta = degrees * 0.017453292f;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Engine::Vector3 ConversionExtentions::Right(const Engine::Vector3& b, const Engine::Vector3& refAxis) {
  // Works out to cross(refAxis, b), since refAxis crossed with itself is zero. For b = (0, 0, 1)
  // and refAxis = (0, 1, 0) the result is (1, 0, 0). It is not normalised, and is zero for
  // parallel inputs.
  return glm::cross(b - refAxis, -refAxis);
}

Engine::Vector2 ConversionExtentions::XZ(const Engine::Vector3& b) { return {b.x, b.z}; }

Engine::Vector3 ConversionExtentions::X_Z(const Engine::Vector2& b, float yValue) { return {b.x, yValue, b.y}; }

bool ConversionExtentions::DistanceCheck(const Engine::Vector3& origin, const Engine::Vector3& pointToCheck,
                                         float distanceToCheck) {
  const Engine::Vector3 d = pointToCheck - origin;
  // Comparing squares avoids the root. A point exactly at the distance does not pass.
  return glm::dot(d, d) < distanceToCheck * distanceToCheck;
}

Engine::Vector2 ConversionExtentions::ScreenToCanvasPosition(const Engine::Vector2& screenPosition,
                                                             Engine::UI::Canvas& canvas) {
  if (canvas.renderMode != Engine::UI::RenderMode::ScreenSpaceCamera) {
    Engine::Debug::LogError("RenderMode should be ScreenSpaceCamera. Other render modes not supported yet!");
    return {0.0f, 0.0f};
  }
  const Engine::Rect area = canvas.rectTransform().rect();
  // Subtracting 0.5 moves the origin to the centre: x = 270 on a screen 1080 wide gives -0.25, or
  // -200 on a canvas 800 wide.
  return {(screenPosition.x / static_cast<float>(Engine::Screen::width()) - 0.5f) * area.width,
          (screenPosition.y / static_cast<float>(Engine::Screen::height()) - 0.5f) * area.height};
}
