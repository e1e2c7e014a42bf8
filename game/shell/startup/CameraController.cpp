// Single-instance rule of the camera controller.
#include "game/shell/startup/CameraController.h"

#include "engine/core/GameObject.h"

void CameraController::Awake() {
  if (instance && instance.get() != this) {
    Engine::Object::Destroy(gameObject());
    return;
  }
  instance = this;
}
