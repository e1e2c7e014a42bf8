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

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Rect.h"

namespace Engine::UI {

// A picture an image item shows: RGBA8 pixels, top row first, and a version that changes
// whenever the pixels do, so that the renderer re-uploads only changed pictures (a video
// frame). Read on the main thread only. The engine knows no image library: PictureOf adapts
// any type with width(), height(), pixels() and version() (the media library's textures).
class GuiPicture {
 public:
  virtual ~GuiPicture() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // 4 * width * height bytes.
  virtual std::span<const std::uint8_t> pixels() const = 0;
  virtual std::uint64_t version() const = 0;
};

template <class Source>
class PictureOf final : public GuiPicture {
 public:
  explicit PictureOf(std::shared_ptr<const Source> source) : source_(std::move(source)) {}
  int width() const override { return source_->width(); }
  int height() const override { return source_->height(); }
  std::span<const std::uint8_t> pixels() const override { return source_->pixels(); }
  std::uint64_t version() const override { return source_->version(); }
  const Source& source() const { return *source_; }

 private:
  std::shared_ptr<const Source> source_;
};

template <class Source>
std::shared_ptr<const GuiPicture> MakePicture(std::shared_ptr<const Source> source) {
  if (!source) return nullptr;
  return std::make_shared<const PictureOf<Source>>(std::move(source));
}

// The largest rectangle of a width x height picture's shape centred in `area` (the area itself
// for an empty picture).
Rect FitPicture(const Rect& area, int width, int height);

struct GuiItem {
  enum class Kind { Button, Label, Image };
  Kind kind = Kind::Label;
  std::string text;
  Rect rect;
  bool clicked = false;
  // The picture of an image item (empty for the others).
  std::shared_ptr<const GuiPicture> picture;
};

class GuiContext {
 public:
  bool Button(const std::string& label, const Rect& rect);
  void Label(const std::string& text, const Rect& rect);
  // Shows `picture` stretched over `rect`; an empty picture records nothing. The record keeps
  // the picture alive until the next frame's screens run.
  void Image(std::shared_ptr<const GuiPicture> picture, const Rect& rect);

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
