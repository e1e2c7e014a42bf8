// Input: static access to the running engine's input state for the current frame (touches,
// mouse, keys, axes). See InputSystem for the per-frame rules.
#pragma once

#include <string_view>

#include "engine/input/InputSystem.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace Engine {

class Input {
 public:
  static int touchCount();
  // The i-th finger of this frame, in the order the fingers went down. Out of range throws.
  static Touch GetTouch(int index);

  static Vector2 mousePosition();
  // Buttons: 0 primary, 1 secondary, 2 middle.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();

  // "Mouse X"/"Mouse Y": mouse motion this frame in pixels × 0.1 (the same raw or not).
  // "Horizontal" (A/D, left/right) and "Vertical" (S/W, down/up): GetAxisRaw is -1, 0 or 1;
  // GetAxis eases towards it at 3 per second. Other names log an error and read 0.
  static float GetAxis(std::string_view axisName);
  static float GetAxisRaw(std::string_view axisName);
};

}  // namespace Engine
