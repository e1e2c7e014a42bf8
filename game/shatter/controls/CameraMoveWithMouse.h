// Mouse look: pitch from vertical and yaw from horizontal mouse motion, never any roll.
#pragma once

#include "engine/core/Component.h"

namespace Orvane::Global {

class CameraMoveWithMouse : public Engine::Component {
 public:
  float XSensitivity = 20.0f;
  float YSensitivity = 20.0f;

  void Update() override;
};

}  // namespace Orvane::Global
