// EventSystem: hit testing of the UI and pointer clicks. In FramePhase::Input, right after the
// input system has built the frame, a finger that begins (or, when no finger is on the screen,
// the primary mouse button going down) presses the button under it; when it ends over the same
// button, that button's onClick is raised once. Raised in the Input phase, before Update.
//
// Hit testing walks every active root canvas (higher sortingOrder on top, then later created),
// depth first: later siblings and children are on top. The topmost raycast target (a button,
// or an image or text with raycastTarget) under the point receives the pointer; its click goes
// to the nearest Button on it or above it, if that button is interactable.
#pragma once

#include <map>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/runtime/Runtime.h"

namespace Engine {
class GameObject;
}

namespace Engine::UI {

class Button;

class EventSystem final : public RuntimeSubsystem {
 public:
  explicit EventSystem(Runtime& runtime);
  ~EventSystem() override;
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  static EventSystem& Current();

  // The topmost raycast target's object under a screen point (pixels from the bottom-left).
  static GameObject* RaycastTarget(const Vector2& screenPoint);
  // The button a click at this point goes to, or null.
  static Button* Raycast(const Vector2& screenPoint);

  // Processes this frame's pointer presses and releases; called by the frame loop.
  void ProcessPointers();

 private:
  void Press(int pointer, const Vector2& position);
  void Release(int pointer, const Vector2& position);

  Runtime& runtime_;
  int handler_ = 0;
  std::map<int, Ref<Button>> pressed_;  // by finger id; the mouse is -1
};

}  // namespace Engine::UI
