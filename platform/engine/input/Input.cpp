// The Input facade over the running engine's input subsystem.
#include "engine/input/Input.h"

#include <stdexcept>
#include <string>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

// Forwards static calls to the current InputSystem, looked up anew on each call, and keeps no
// state of its own. What it adds is error handling: a touch index out of range throws, while an
// unknown axis name is logged and reads 0.
InputSystem& System() { return InputSystem::Current(); }

float ReadAxis(std::string_view name, bool raw) {
  float value = 0.0f;
  // Axis leaves value alone when it does not know the name, so the initial 0 is what the caller
  // gets.
  if (!System().Axis(name, raw, value)) Debug::LogError("Input Axis " + std::string(name) + " is not setup.");
  return value;
}

}  // namespace

int Input::touchCount() { return static_cast<int>(System().touches().size()); }

// Returns a copy, so the result stays valid after the next frame rebuilds the touch list.
Touch Input::GetTouch(int index) {
  const auto& touches = System().touches();
  if (index < 0 || index >= static_cast<int>(touches.size()))
    throw std::out_of_range("Input::GetTouch: index " + std::to_string(index) + " out of bounds");
  return touches[static_cast<std::size_t>(index)];
}

Vector2 Input::mousePosition() { return System().mousePosition(); }
bool Input::GetMouseButtonDown(int button) { return System().mouseButtonDown(button); }
bool Input::GetMouseButton(int button) { return System().mouseButton(button); }
bool Input::GetMouseButtonUp(int button) { return System().mouseButtonUp(button); }
bool Input::GetKey(KeyCode key) { return System().key(key); }
bool Input::GetKeyDown(KeyCode key) { return System().keyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return System().keyUp(key); }
bool Input::anyKey() { return System().anyKey(); }
float Input::GetAxis(std::string_view axisName) { return ReadAxis(axisName, false); }
float Input::GetAxisRaw(std::string_view axisName) { return ReadAxis(axisName, true); }

}  // namespace Engine
