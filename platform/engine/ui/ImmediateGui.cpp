// Immediate-mode screen registry and its recording context.
#include "engine/ui/ImmediateGui.h"

#include <algorithm>
#include <exception>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputSystem.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"

namespace Engine::UI {
namespace {

// Calls the registered screens once per frame in the Render phase and records what they draw as
// items in one shared context. RunFrame first reduces finger 0 or the mouse to a press point and a
// release point, and GuiContext::Button compares these with its rectangle to report a click. The
// items stay until the next RunFrame clears them. A screen whose owner is inactive is skipped, and
// one whose owner is destroyed is dropped.
bool OwnerActive(const Object* owner) {
  if (const auto* component = dynamic_cast<const Component*>(owner)) return component->isActiveAndEnabled();
  if (const auto* go = dynamic_cast<const GameObject*>(owner)) return go->activeInHierarchy();
  return true;
}

}  // namespace

// Scales by the smaller of the two ratios and centres the result. A 200 x 100 picture in a 100 x
// 100 area gets scale 0.5, so it becomes 100 x 50 and moves down by 25. An empty picture or area
// returns the area unchanged, which also avoids dividing by zero.
Rect FitPicture(const Rect& area, int width, int height) {
  if (width < 1 || height < 1 || area.width <= 0 || area.height <= 0) return area;
  const float scale = std::min(area.width / static_cast<float>(width), area.height / static_cast<float>(height));
  const float w = static_cast<float>(width) * scale;
  const float h = static_cast<float>(height) * scale;
  return {area.x + (area.width - w) * 0.5f, area.y + (area.height - h) * 0.5f, w, h};
}

bool GuiContext::Button(const std::string& label, const Rect& rect) {
  // Both points must lie in the rectangle, so dragging off the button before releasing cancels the
  // click.
  const bool clicked = released_ && rect.Contains(pressAt_) && rect.Contains(releaseAt_);
  items_.push_back({GuiItem::Kind::Button, label, rect, clicked, nullptr});
  return clicked;
}

void GuiContext::Label(const std::string& text, const Rect& rect) {
  items_.push_back({GuiItem::Kind::Label, text, rect, false, nullptr});
}

void GuiContext::Image(std::shared_ptr<const GuiPicture> picture, const Rect& rect) {
  if (!picture) return;
  items_.push_back({GuiItem::Kind::Image, {}, rect, false, std::move(picture)});
}

ImmediateGui::ImmediateGui(Runtime& runtime) : runtime_(runtime) {
  runtime_.Subsystem<InputSystem>();
  handler_ = runtime_.AddFrameHandler(FramePhase::Render, [this] { RunFrame(); });
}

ImmediateGui::~ImmediateGui() { runtime_.RemoveFrameHandler(handler_); }

ImmediateGui& ImmediateGui::Current() { return Runtime::Current().Subsystem<ImmediateGui>(); }

int ImmediateGui::Add(const Object* owner, Draw draw) {
  const int id = nextId_++;
  // The life token is kept beside the raw pointer because the pointer alone cannot tell whether
  // the owner still exists.
  screens_.push_back({id, owner, owner ? owner->lifeToken() : nullptr, std::move(draw)});
  return id;
}

void ImmediateGui::Remove(int id) {
  std::erase_if(screens_, [id](const Entry& s) { return s.id == id; });
}

void ImmediateGui::RunFrame() {
  const InputSystem& input = runtime_.Subsystem<InputSystem>();
  const float height = static_cast<float>(Screen::height());
  // Pointer positions count y from the bottom and the rectangles from the top: at height 1080, y =
  // 1000 becomes 80.
  const auto topLeft = [height](const Vector2& p) { return Vector2(p.x, height - p.y); };

  // The pointer: finger 0, else the primary mouse button.
  bool down = false;
  bool up = false;
  Vector2 at = input.mousePosition();
  const auto& touches = input.touches();
  const auto finger = std::find_if(touches.begin(), touches.end(), [](const Touch& t) { return t.fingerId == 0; });
  if (finger != touches.end()) {
    down = finger->phase == TouchPhase::Began;
    up = finger->phase == TouchPhase::Ended;
    at = finger->position;
  } else {
    down = input.mouseButtonDown(0);
    up = input.mouseButtonUp(0);
  }
  context_.items_.clear();
  if (down) {
    context_.pressAt_ = topLeft(at);
    pointerDown_ = true;
  }
  // True only in the frame of the release, and only if a press was seen before it or in the same
  // frame.
  context_.released_ = up && pointerDown_;
  if (up) {
    context_.releaseAt_ = topLeft(at);
    pointerDown_ = false;
  }

  // Screens added without an owner have no token and stay until Remove is called.
  std::erase_if(screens_, [](const Entry& s) { return s.life && !s.life->alive; });
  const auto screens = screens_;  // a screen may add or remove screens
  for (const Entry& screen : screens) {
    // Checked again for each screen, since one drawn earlier in this loop may have destroyed the
    // owner. The token is tested first, because OwnerActive dereferences the owner.
    if (screen.life && (!screen.life->alive || !OwnerActive(screen.owner))) continue;
    // A screen that throws is logged and stays registered; the items it had already recorded
    // remain, and the next screens still run.
    try {
      screen.draw(context_);
    } catch (...) {
      Debug::LogException(std::current_exception());
    }
  }
}

}  // namespace Engine::UI
