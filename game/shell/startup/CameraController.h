// CameraController: the one camera controller of a scene; a second one takes its whole object
// with it. It holds the helicopter it belongs to and does nothing late in the frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Copter;

class CameraController : public Engine::Component {
 public:
  Engine::Ref<::Copter> Copter;

  static CameraController* Instance() { return instance.get(); }

  void Awake() override;
  void LateUpdate() override {}

 private:
  static inline Engine::Ref<CameraController> instance;
};
