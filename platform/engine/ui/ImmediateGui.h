// Immediate-mode screens: callbacks run every frame in FramePhase::Render, each given a small
// drawing context. Rectangles are in pixels from the top-left corner of the screen, as GUI
// drawing does. Here the context records what was drawn (the renderer draws the record) and
// reports clicks from the input system: a button is clicked in the frame the pointer (finger 0
// or the primary mouse button) is released over it, having gone down over it.
//
//   auto id = UI::ImmediateGui::Current().Add(this, [this](UI::GuiContext& gui) {
//     if (gui.Button("Show Video", {20, 20, 300, 80})) ShowVideo();
//   });
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Rect.h"

namespace Engine::UI {

struct GuiItem {
  enum class Kind { Button, Label };
  Kind kind = Kind::Label;
  std::string text;
  Rect rect;
  bool clicked = false;
};

class GuiContext {
 public:
  bool Button(const std::string& label, const Rect& rect);
  void Label(const std::string& text, const Rect& rect);

  // What this frame's screens drew, in order.
  const std::vector<GuiItem>& items() const { return items_; }

 private:
  friend class ImmediateGui;
  std::vector<GuiItem> items_;
  bool released_ = false;
  Vector2 pressAt_{-1.0f};
  Vector2 releaseAt_{-1.0f};
};

class ImmediateGui final : public RuntimeSubsystem {
 public:
  using Draw = std::function<void(GuiContext&)>;

  explicit ImmediateGui(Runtime& runtime);
  ~ImmediateGui() override;
  ImmediateGui(const ImmediateGui&) = delete;
  ImmediateGui& operator=(const ImmediateGui&) = delete;

  static ImmediateGui& Current();

  // Runs `draw` every frame until removed, or until `owner` (when given) is destroyed; an
  // owner that is inactive or disabled skips its screens. Returns the id for Remove.
  int Add(const Object* owner, Draw draw);
  void Remove(int id);

  // The record of the last frame's screens.
  const GuiContext& lastFrame() const { return context_; }

  void RunFrame();

 private:
  struct Entry {
    int id = 0;
    const Object* owner = nullptr;
    std::shared_ptr<const LifeToken> life;
    Draw draw;
  };
  Runtime& runtime_;
  int handler_ = 0;
  int nextId_ = 1;
  std::vector<Entry> screens_;
  GuiContext context_;
  bool pointerDown_ = false;
};

}  // namespace Engine::UI
