// UI hit testing and click dispatch.
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/input/InputSystem.h"
#include "engine/runtime/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine::UI {
namespace {

// Turns pointer presses and releases into button clicks. Each frame ProcessPointers reads the
// touches, or the mouse when there are none; Press stores the button under the pointer in
// pressed_, and Release clicks it only if the same button is hit again. Both find it through
// Raycast, which relies on RaycastTarget to search the root canvases from the topmost down.
constexpr int kMousePointer = -1;

bool IsRaycastTarget(const GameObject& go) {
  // An enabled button counts even when it is not interactable, so it still blocks what lies below
  // it.
  if (const Button* b = go.GetComponent<Button>(); b && b->enabled()) return true;
  if (const Image* i = go.GetComponent<Image>(); i && i->enabled() && i->raycastTarget) return true;
  if (const Text* t = go.GetComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
  return false;
}

// Depth first, so the last object hit is the topmost.
void Walk(const GameObject& go, const Vector2& point, GameObject*& top) {
  // An inactive object cuts off its whole subtree.
  if (!go.activeInHierarchy()) return;
  if (IsRaycastTarget(go)) {
    if (const RectTransform* rect = go.GetComponent<RectTransform>(); rect && rect->screenRect().Contains(point))
      top = const_cast<GameObject*>(&go);
  }
  // Children are visited even when the parent was missed, so a child that sticks out of its parent
  // can be hit.
  for (const Transform* child : go.transform()->children()) Walk(*child->gameObject(), point, top);
}

}  // namespace

EventSystem::EventSystem(Runtime& runtime) : runtime_(runtime) {
  runtime_.Subsystem<InputSystem>();  // its frame handler must run before ours
  handler_ = runtime_.AddFrameHandler(FramePhase::Input, [this] { ProcessPointers(); });
}

EventSystem::~EventSystem() { runtime_.RemoveFrameHandler(handler_); }

EventSystem& EventSystem::Current() { return Runtime::Current().Subsystem<EventSystem>(); }

GameObject* EventSystem::RaycastTarget(const Vector2& screenPoint) {
  // Topmost first: the reverse of the drawing order.
  const std::vector<Canvas*> roots = Canvas::RootCanvases();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    const Canvas* canvas = *it;
    GameObject* top = nullptr;
    Walk(*canvas->gameObject(), screenPoint, top);
    if (top) return top;
  }
  return nullptr;
}

Button* EventSystem::Raycast(const Vector2& screenPoint) {
  GameObject* top = RaycastTarget(screenPoint);
  Button* button = top ? top->GetComponentInParent<Button>() : nullptr;
  // If the button found is not clickable the search ends here; no button further up or underneath
  // gets the click instead.
  return button && button->IsClickable() ? button : nullptr;
}

// A miss stores null over any earlier press of this pointer, so sliding onto a button before
// releasing does not click it.
void EventSystem::Press(int pointer, const Vector2& position) { pressed_[pointer] = Raycast(position); }

void EventSystem::Release(int pointer, const Vector2& position) {
  const auto it = pressed_.find(pointer);
  if (it == pressed_.end()) return;
  Button* pressed = it->second.get();
  // Erased before the click runs, so one press leads to at most one click.
  pressed_.erase(it);
  if (pressed && Raycast(position) == pressed) pressed->Press();
}

void EventSystem::ProcessPointers() {
  const InputSystem& input = runtime_.Subsystem<InputSystem>();
  const auto& touches = input.touches();
  for (const Touch& touch : touches) {
    if (touch.phase == TouchPhase::Began) Press(touch.fingerId, touch.position);
    if (touch.phase == TouchPhase::Ended) Release(touch.fingerId, touch.position);
    // A cancelled touch forgets its press without clicking.
    if (touch.phase == TouchPhase::Canceled) pressed_.erase(touch.fingerId);
  }
  if (!touches.empty()) return;  // the window also feeds the mouse as finger 0
  // Down is handled before up, so a mouse click that falls within one frame still counts.
  if (input.mouseButtonDown(0)) Press(kMousePointer, input.mousePosition());
  if (input.mouseButtonUp(0)) Release(kMousePointer, input.mousePosition());
}

}  // namespace Engine::UI
