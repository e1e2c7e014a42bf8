// WaterReflection: keeps a second camera at the mirror image of the main camera in a
// reflecting plane, so that it can render the reflection into a texture.
#pragma once

#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

class WaterReflection : public Engine::Component {
 public:
  Engine::Ref<Engine::Camera> mainCamera;
  Engine::Ref<Engine::Camera> reflectionCamera;
  Engine::Ref<Engine::Transform> reflectionPlane;
  std::string outputTexture;  // the render texture the reflection camera draws into
  bool copyCameraParamerers = false;
  float verticalOffset = 0.0f;
  bool isReady = false;
  Engine::Ref<Engine::Transform> mainCamTransform;
  Engine::Ref<Engine::Transform> reflectionCamTransform;

  void Awake() override { Setup(); }
  // Also run when the component's values are edited.
  void OnValidate() { Setup(); }
  void Update() override;

 private:
  void Setup();
};
