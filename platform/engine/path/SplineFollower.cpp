// Catmull-Rom sampling, arc-length lookup and per-frame movement.
#include "engine/path/SplineFollower.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/runtime/Time.h"

namespace Engine {
namespace {

// Samples a curve through the control points, tabulates its running length and moves the object by
// distance along it. Queries call Rebuild first, which resamples only after `points` or `closed`
// changed; Locate then turns a distance into a sample segment and fraction. Update advances
// distance_, settles it at the ends by mode, and has Place write position and rotation.
constexpr int kSamplesPerSegment = 32;

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents.
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

}  // namespace

void SplineFollower::Rebuild() {
  if (points == builtFrom_ && closed == builtClosed_ && !samples_.empty()) return;
  builtFrom_ = points;
  builtClosed_ = closed;
  samples_.clear();
  cumulative_.clear();
  const auto n = static_cast<long>(points.size());
  if (n == 0) return;
  // Neighbours past the ends wrap on a closed path (-1 of 4 points becomes 3; the second modulo is
  // needed because % keeps the sign) and repeat the end point on an open one.
  const auto at = [&](long i) {
    if (closed) return points[static_cast<std::size_t>(((i % n) + n) % n)];
    return points[static_cast<std::size_t>(std::clamp(i, 0L, n - 1))];
  };
  const long segments = closed ? n : n - 1;
  samples_.push_back(points.front());
  // k starts at 1 because the previous segment already stored the shared point: 4 open points give
  // 3 * 32 + 1 = 97 samples.
  for (long s = 0; s < segments; ++s)
    for (int k = 1; k <= kSamplesPerSegment; ++k)
      samples_.push_back(CatmullRom(at(s - 1), at(s), at(s + 1), at(s + 2), static_cast<float>(k) / kSamplesPerSegment));
  cumulative_.resize(samples_.size(), 0.0f);
  for (std::size_t i = 1; i < samples_.size(); ++i)
    cumulative_[i] = cumulative_[i - 1] + glm::distance(samples_[i - 1], samples_[i]);
}

Vector3 SplineFollower::ToWorld(const Vector3& p) const {
  const Transform* space = pathSpace.get();
  return space ? space->TransformPoint(p) : p;
}

float SplineFollower::length() {
  Rebuild();
  return cumulative_.empty() ? 0.0f : cumulative_.back();
}

// Needs at least two samples, or size() - 2 wraps around. With lengths 0, 1, 3 and distance 2,
// upper_bound finds index 2, so the result is 1 with fraction 0.5.
std::size_t SplineFollower::Locate(float distance, float& fraction) const {
  const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance);
  std::size_t i = it == cumulative_.begin() ? 0 : static_cast<std::size_t>(it - cumulative_.begin()) - 1;
  i = std::min(i, samples_.size() - 2);
  const float span = cumulative_[i + 1] - cumulative_[i];
  fraction = span > 0.0f ? std::clamp((distance - cumulative_[i]) / span, 0.0f, 1.0f) : 0.0f;
  return i;
}

Vector3 SplineFollower::EvaluatePosition(float distance) {
  Rebuild();
  if (samples_.empty()) return transform()->position();
  if (samples_.size() == 1) return ToWorld(samples_.front());
  float f = 0.0f;
  const std::size_t i = Locate(distance, f);
  return ToWorld(samples_[i] + (samples_[i + 1] - samples_[i]) * f);
}

Vector3 SplineFollower::EvaluateDirection(float distance) {
  Rebuild();
  if (samples_.size() < 2) return transform()->forward();
  float f = 0.0f;
  const std::size_t i = Locate(distance, f);
  const Vector3 a = ToWorld(samples_[i]);
  const Vector3 b = ToWorld(samples_[i + 1]);
  const Vector3 d = b - a;
  return glm::dot(d, d) > 0.0f ? glm::normalize(d) : transform()->forward();
}

void SplineFollower::SetDistance(float distance) {
  distance_ = std::clamp(distance, 0.0f, length());
  reachedEnd_ = false;
  Place();
}

void SplineFollower::Place() {
  if (points.empty()) return;
  Transform& t = *transform();
  t.SetPosition(EvaluatePosition(distance_));
  if (orient) {
    // direction_ is -1 on a ping-pong's way back, which turns the object to face its travel.
    Vector3 forward = EvaluateDirection(distance_) * direction_;
    if (glm::dot(forward, forward) > 0.0f) t.SetRotation(LookRotation(forward, up));
  }
}

void SplineFollower::Start() { Place(); }

void SplineFollower::Update() {
  // Called before samples_ is tested, since it refreshes the samples.
  const float total = length();
  if (samples_.size() < 2 || total <= 0.0f || reachedEnd_) return;
  distance_ += speed * Time::deltaTime() * direction_;
  if (closed || mode == Mode::Loop) {
    distance_ = std::fmod(distance_, total);
    // fmod keeps the sign, so moving backwards to -1 on a path of 10 becomes 9.
    if (distance_ < 0.0f) distance_ += total;
  } else if (mode == Mode::PingPong) {
    if (distance_ > total) {
      // Reflects the overshoot: 10.5 on a path of 10 becomes 9.5.
      distance_ = 2.0f * total - distance_;
      direction_ = -direction_;
    } else if (distance_ < 0.0f) {
      distance_ = -distance_;
      direction_ = -direction_;
    }
    // Catches a step so long that the reflected distance is outside the path too.
    distance_ = std::clamp(distance_, 0.0f, total);
  } else if (distance_ >= total || distance_ <= 0.0f) {
    distance_ = std::clamp(distance_, 0.0f, total);
    // Later updates return early until SetDistance clears this.
    reachedEnd_ = true;
  }
  Place();
}

}  // namespace Engine
