// Translation of SDL window events into the engine: the mouse (also as finger 0), keys,
// resizing, minimising, focus and closing. Kept apart from the window so that tests can feed
// it SDL_Event structs without opening one. Internal to platform/render and its tests.
#pragma once

#include <SDL.h>

#include <optional>

#include "engine/input/KeyCode.h"
#include "engine/math/Math.h"

namespace Engine {
class InputSystem;
class Runtime;
}  // namespace Engine

namespace Engine::Render {

std::optional<KeyCode> KeyFromSdl(SDL_Keycode key);

// Where translated events go, and the window's geometry for turning SDL's window points
// (from the top-left) into screen pixels (from the bottom-left).
class EventTranslator {
 public:
  EventTranslator(Runtime& runtime, InputSystem& input) : runtime_(runtime), input_(input) {}

  // The window's size in its own points and in drawable pixels.
  void SetWindowSize(Vector2 points, Vector2 pixels) {
    points_ = points;
    pixels_ = pixels;
  }
  // Returns true when the event was used.
  bool Translate(const SDL_Event& event);

 private:
  Vector2 ToScreen(float x, float y) const;

  Runtime& runtime_;
  InputSystem& input_;
  Vector2 points_{1.0f};
  Vector2 pixels_{1.0f};
  bool fingerDown_ = false;
  bool minimised_ = false;
};

}  // namespace Engine::Render
