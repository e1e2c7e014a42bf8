// Mouse look of the first-person test controls.
#include "game/shatter/controls/CameraMoveWithMouse.h"

#include "engine/core/Transform.h"
#include "engine/input/Input.h"

namespace Orvane::Global {

// Turns mouse motion into pitch and yaw; since combined turns build up roll, the local angles are
// then written back with z at zero.
void CameraMoveWithMouse::Update() {
  transform()->Rotate({-XSensitivity * Engine::Input::GetAxis("Mouse Y"),
                       YSensitivity * Engine::Input::GetAxis("Mouse X"), 0.0f});
  const Engine::Vector3 angles = transform()->localEulerAngles();
  transform()->SetLocalEulerAngles({angles.x, angles.y, 0.0f});
}

}  // namespace Orvane::Global
