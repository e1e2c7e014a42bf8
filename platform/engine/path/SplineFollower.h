// SplineFollower: moves its object along a Catmull-Rom spline through control points at a
// constant speed (the curve is parametrised by arc length), turning its forward along the
// path. It moves while enabled: disabling it leaves the object where it is, enabling it goes on
// from there. An open path ends, loops back to the start, or ping-pongs, by `mode`.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace Engine {

class SplineFollower final : public Component {
 public:
  enum class Mode { Stop, Loop, PingPong };

  // Control points, in the space of `pathSpace` when set (a path object), else in the world.
  std::vector<Vector3> points;
  Ref<Transform> pathSpace;
  bool closed = false;
  float speed = 1.0f;  // world units per second along the path (path-space units when scaled)
  Mode mode = Mode::Stop;
  bool orient = true;
  Vector3 up = Vec3::up;

  // Distance travelled along the path from its first point.
  float distance() const { return distance_; }
  void SetDistance(float distance);
  float length();
  bool reachedEnd() const { return reachedEnd_; }

  // The world position and direction of travel at `distance` along the path.
  Vector3 EvaluatePosition(float distance);
  Vector3 EvaluateDirection(float distance);

  void Start() override;
  void Update() override;

 private:
  void Rebuild();
  void Place();
  // Index of the sample segment containing `distance`, and the fraction within it.
  std::size_t Locate(float distance, float& fraction) const;
  Vector3 ToWorld(const Vector3& p) const;

  std::vector<Vector3> builtFrom_;
  bool builtClosed_ = false;
  std::vector<Vector3> samples_;   // along the curve, in path space
  std::vector<float> cumulative_;  // arc length up to each sample
  float distance_ = 0.0f;
  float direction_ = 1.0f;
  bool reachedEnd_ = false;
};

}  // namespace Engine
