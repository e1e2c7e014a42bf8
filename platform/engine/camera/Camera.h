// Camera: a view of the scene from its transform, looking down the transform's +Z with +Y up
// (left-handed: +X right), and the conversions between world, viewport and screen points.
// Screen points are pixels from the bottom-left corner of the screen (or of the target
// texture's size); viewport points run 0..1; the z of both is the distance along the view
// direction. The view ignores the transform's scale.
#pragma once

#include <string>
#include <vector>

#include "engine/camera/Ray.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/runtime/Runtime.h"

namespace Engine {

class Camera final : public Component {
 public:
  Camera() : Component(0) {}

  // The first enabled camera, on an active object tagged "MainCamera"; null when none.
  static Camera* main();
  // Enabled cameras on active objects, in the order they were enabled.
  static std::vector<Camera*> allCameras();

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height in world units
  float depth = 0.0f;             // drawing order: lower first
  // Set to draw into a render texture instead of the screen; the size is then targetSize.
  std::string targetTexture;
  Vector2 targetSize{0.0f};

  float pixelWidth() const;
  float pixelHeight() const;
  float aspect() const { return pixelWidth() / pixelHeight(); }

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // From the near plane through the screen point, away from the camera.
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  // Half extents of the view at distance 1 (perspective) or absolute (orthographic).
  Vector2 HalfExtents() const;
};

// The cameras enabled in the running engine, for Camera::main and the renderer.
class CameraRegistry final : public RuntimeSubsystem {
 public:
  explicit CameraRegistry(Runtime&) {}
  std::vector<Camera*> cameras;
};

}  // namespace Engine
