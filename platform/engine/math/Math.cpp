// Euler-angle and look-rotation conversions.
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // fmod of a value just below a multiple of 360 can round to 360 itself.
  return d >= 360.0f ? 0.0f : d;
}

}  // namespace

Quaternion Euler(float x, float y, float z) {
  const Quaternion qx = glm::angleAxis(glm::radians(x), Vec3::right);
  const Quaternion qy = glm::angleAxis(glm::radians(y), Vec3::up);
  const Quaternion qz = glm::angleAxis(glm::radians(z), Vec3::forward);
  return qy * qx * qz;
}

Vector3 EulerAngles(const Quaternion& rotation) {
  // m[column][row] of R = Ry * Rx * Rz.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float x = std::asin(sinX);
  float y;
  float z;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: the Y and Z rotations share an axis; put it all in Y.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  const float len = glm::length(axis);
  if (len < 1e-12f) return IdentityRotation();
  return glm::angleAxis(glm::radians(degrees), axis / len);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  const float len = glm::length(forward);
  if (len < 1e-12f) return IdentityRotation();
  const Vector3 z = forward / len;
  Vector3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Up is parallel to forward: any perpendicular right will do; keep it stable.
    x = glm::cross(std::abs(z.y) < 0.9f ? Vec3::up : Vec3::forward, z);
  }
  x = glm::normalize(x);
  const Vector3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}

}  // namespace Engine
