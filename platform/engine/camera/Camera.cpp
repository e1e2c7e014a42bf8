// Camera projections: camera space is the transform's rotation and position without scale.
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/runtime/Application.h"

namespace Engine {

// Converts points between world, viewport and screen space, and keeps the list of enabled cameras
// that the static lookups read. Cameras join the runtime's registry in OnEnable and leave it in
// OnDisable, so the main camera is the earliest enabled one with the tag. World to screen goes
// through viewport space and back the same way, with HalfExtents supplying the view size in both
// directions. Without a running runtime, the lookups return null or an empty list.
Camera* Camera::main() {
  Runtime* runtime = Runtime::TryCurrent();
  if (!runtime) return nullptr;
  for (Camera* camera : runtime->Subsystem<CameraRegistry>().cameras)
    if (camera->gameObject()->CompareTag("MainCamera")) return camera;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  Runtime* runtime = Runtime::TryCurrent();
  return runtime ? runtime->Subsystem<CameraRegistry>().cameras : std::vector<Camera*>{};
}

void Camera::OnEnable() { Runtime::Current().Subsystem<CameraRegistry>().cameras.push_back(this); }

void Camera::OnDisable() {
  // Tolerates a missing runtime, unlike OnEnable, so a camera can be disabled when no engine is
  // current.
  if (Runtime* runtime = Runtime::TryCurrent()) std::erase(runtime->Subsystem<CameraRegistry>().cameras, this);
}

float Camera::pixelWidth() const {
  // The floor of 1 keeps aspect() and ScreenToViewportPoint from dividing by zero when the size is
  // zero.
  return std::max(1.0f, targetTexture.empty() ? static_cast<float>(Screen::width()) : targetSize.x);
}
float Camera::pixelHeight() const {
  return std::max(1.0f, targetTexture.empty() ? static_cast<float>(Screen::height()) : targetSize.y);
}

Vector2 Camera::HalfExtents() const {
  // A 90 degree field of view gives tan(45°) = 1, so the view reaches 1 unit up and down at
  // distance 1.
  const float halfHeight = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f);
  return {halfHeight * aspect(), halfHeight};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Transform& t = *transform();
  const Vector3 local = glm::inverse(t.rotation()) * (world - t.position());
  const Vector2 half = HalfExtents();
  // Perspective extents grow with depth, hence the division by local.z; the tiny substitute avoids
  // dividing by zero in the camera's own plane. With half.x = 2, local x = 2 at depth 4 gives ndc
  // 0.25 and viewport x 0.625.
  const float scale = orthographic ? 1.0f : (local.z != 0.0f ? local.z : 1e-20f);
  const Vector2 ndc{local.x / (scale * half.x), local.y / (scale * half.y)};
  return {(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const Transform& t = *transform();
  const Vector2 half = HalfExtents();
  const Vector2 ndc{viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f};
  const float scale = orthographic ? 1.0f : viewport.z;
  const Vector3 local{ndc.x * half.x * scale, ndc.y * half.y * scale, viewport.z};
  return t.position() + t.rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
  return {screen.x / pixelWidth(), screen.y / pixelHeight(), screen.z};
}
Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
  return {viewport.x * pixelWidth(), viewport.y * pixelHeight(), viewport.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}
Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
  const Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  if (orthographic) return Ray(nearPoint, transform()->forward());
  // Ray normalizes this difference, which needs a nonzero nearClipPlane to have a direction.
  return Ray(nearPoint, nearPoint - transform()->position());
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace Engine
