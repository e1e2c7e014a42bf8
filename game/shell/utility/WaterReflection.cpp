// Mirror camera placement.
#include "game/shell/utility/WaterReflection.h"

#include "engine/core/GameObject.h"

// Finds the main camera and the camera on this object, keeps their transforms and copies the main
// camera's settings when asked. Update then places the second camera at the mirrored pose, and
// does nothing until this method has found both cameras.
void WaterReflection::Setup() {
  mainCamera = Engine::Camera::main();
  reflectionCamera = GetComponent<Engine::Camera>();
  isReady = mainCamera && reflectionCamera;
  if (!isReady) return;
  mainCamTransform = mainCamera->transform();
  reflectionCamTransform = reflectionCamera->transform();
  if (copyCameraParamerers) {
    // Clearing the flag makes the copy happen once per request, so a later Setup does not
    // overwrite settings changed since.
    copyCameraParamerers = false;
    Engine::Camera& to = *reflectionCamera;
    const Engine::Camera& from = *mainCamera;
    to.fieldOfView = from.fieldOfView;
    to.nearClipPlane = from.nearClipPlane;
    to.farClipPlane = from.farClipPlane;
    to.orthographic = from.orthographic;
    to.orthographicSize = from.orthographicSize;
    to.depth = from.depth;
    to.targetSize = from.targetSize;
    to.targetTexture = outputTexture;
  }
}

void WaterReflection::Update() {
  if (!isReady || !reflectionPlane || !mainCamTransform || !reflectionCamTransform) return;
  const Engine::Transform& plane = *reflectionPlane;
  const Engine::Vector3 p = mainCamTransform->position();
  // In the plane's local space the mirror is y = 0, so reflecting means negating y: a local point
  // (2, 3, 1) becomes (2, -3, 1).
  Engine::Vector3 forward = plane.InverseTransformDirection(mainCamTransform->forward());
  Engine::Vector3 up = plane.InverseTransformDirection(mainCamTransform->up());
  // The offset is added along world y, before the change to local space, so a tilt of the plane
  // does not turn it.
  Engine::Vector3 point = plane.InverseTransformPoint({p.x, p.y + verticalOffset, p.z});
  forward.y = -forward.y;
  up.y = -up.y;
  point.y = -point.y;
  const Engine::Vector3 worldForward = plane.TransformDirection(forward);
  const Engine::Vector3 worldUp = plane.TransformDirection(up);
  const Engine::Vector3 worldPoint = plane.TransformPoint(point);
  reflectionCamTransform->SetPosition(worldPoint);
  // LookAt takes a point, so the mirrored direction is added to the position. The mirrored up
  // vector carries over the main camera's roll.
  reflectionCamTransform->LookAt(worldPoint + worldForward, worldUp);
}
