// SDL event translation.
#include "render/window/SdlEvents.h"

#include <algorithm>
#include <cmath>

#include "engine/input/InputSystem.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"

namespace Engine::Render {

// Turns SDL window events into engine input and runtime state. Translate is the entry point: it
// maps keys through KeyFromSdl and mouse points through ToScreen, then feeds the input system or
// tells the runtime to quit, pause or change focus. Two flags carry state between events: one
// pairs each finger press with a single end, the other pairs pausing with resuming. SetWindowSize
// should come before the first event, as ToScreen and resizing scale by the sizes it stores.
std::optional<KeyCode> KeyFromSdl(SDL_Keycode key) {
  // Relies on the letters being consecutive in both enums: SDLK_c lies 2 after SDLK_a and so
  // becomes KeyCode::A + 2. The digits below work the same way.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
  switch (key) {
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_RETURN: case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    default: return std::nullopt;
  }
}

Vector2 EventTranslator::ToScreen(float x, float y) const {
  // With 800 by 600 points on 1600 by 1200 pixels the scale is 2, so point (10, 20) becomes pixel
  // (20, 1159). The lower bound of 1 prevents a division by zero.
  const Vector2 scale{pixels_.x / std::max(points_.x, 1.0f), pixels_.y / std::max(points_.y, 1.0f)};
  // The pixel's row counted from the bottom.
  return {std::floor(x * scale.x), pixels_.y - 1.0f - std::floor(y * scale.y)};
}

bool EventTranslator::Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      runtime_.Quit();
      return true;
    case SDL_MOUSEMOTION: {
      // SDL also reports touches as mouse events under this id; those are left unused.
      if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
      const Vector2 p = ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      input_.FeedMouseMove(p);
      // The finger exists only while the left button is held, so plain hovering moves just the
      // mouse.
      if (fingerDown_) input_.FeedFingerMove(0, p);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return false;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      const int button = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 1 : event.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (button < 0) return false;
      const Vector2 p = ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      // The position goes first, so the button change takes effect where the click happened.
      input_.FeedMouseMove(p);
      input_.FeedMouseButton(button, down);
      // The left button plays the first finger.
      if (button == 0 && down && !fingerDown_) {
        input_.FeedFingerDown(0, p);
        fingerDown_ = true;
      } else if (button == 0 && !down && fingerDown_) {
        // Not reached if losing focus has already cancelled the finger, so one press never ends
        // twice.
        input_.FeedFingerUp(0, p);
        fingerDown_ = false;
      }
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat counts as used but is not fed, so a held key gives a single press.
      if (event.key.repeat != 0) return true;
      const auto key = KeyFromSdl(event.key.keysym.sym);
      if (!key) return false;
      input_.FeedKey(*key, event.type == SDL_KEYDOWN);
      return true;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          // SDL reports points; the screen is in drawable pixels.
          const Vector2 scale{pixels_.x / std::max(points_.x, 1.0f), pixels_.y / std::max(points_.y, 1.0f)};
          // The scale above must be taken from the old sizes before this overwrites them: at scale
          // 2, a new size of 1000 by 700 points gives 2000 by 1400 pixels.
          points_ = {static_cast<float>(event.window.data1), static_cast<float>(event.window.data2)};
          pixels_ = {std::round(points_.x * scale.x), std::round(points_.y * scale.y)};
          Screen::SetResolution(static_cast<int>(pixels_.x), static_cast<int>(pixels_.y));
          return true;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!minimised_) runtime_.SetPaused(true);
          minimised_ = true;
          return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          // Resumes only after a minimise seen here, so a mere "shown" event does not lift a pause
          // set elsewhere.
          if (minimised_) runtime_.SetPaused(false);
          minimised_ = false;
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          runtime_.SetFocused(true);
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (fingerDown_) {
            // The button may be released while another window has the focus, so the finger is
            // cancelled now instead of waiting for an up event.
            input_.FeedFingerCancel(0);
            fingerDown_ = false;
          }
          runtime_.SetFocused(false);
          return true;
        case SDL_WINDOWEVENT_CLOSE:
          runtime_.Quit();
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

}  // namespace Engine::Render
