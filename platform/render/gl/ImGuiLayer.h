// Draws the immediate-mode screens' record (UI::ImmediateGui) through Dear ImGui's OpenGL 3
// backend into the current framebuffer, with a GL copy of every picture shown, refreshed when
// the picture's pixels change. Needs a current GL context. Internal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/gl/Gl.h"

struct ImGuiContext;

namespace Engine::UI {
class GuiContext;
class GuiPicture;
}

namespace Engine::Render {

class ImGuiLayer {
 public:
  // `fontFile` is a TrueType file (DejaVu Sans); throws RenderError when ImGui cannot start.
  explicit ImGuiLayer(const std::string& fontFile);
  ~ImGuiLayer();
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  // Draws the items; returns the draw calls made.
  int Draw(const UI::GuiContext& gui, int width, int height, float deltaTime);

  // Pixel uploads of pictures made so far (tests read it).
  std::uint64_t pictureUploads() const { return pictureUploads_; }
  // GL copies currently held: one per picture shown in the last frame.
  std::size_t picturesHeld() const { return pictures_.size(); }

 private:
  struct Picture {
    std::weak_ptr<const UI::GuiPicture> source;
    const UI::GuiPicture* key = nullptr;
    Gl::Texture texture;
    std::uint64_t version = 0;
    int width = 0;
    int height = 0;
    bool used = false;
  };
  // The GL texture of `picture`, uploaded when new or changed; 0 when its pixels are unusable.
  GLuint Upload(const std::shared_ptr<const UI::GuiPicture>& picture);

  std::vector<Picture> pictures_;
  std::uint64_t pictureUploads_ = 0;
  ImGuiContext* context_ = nullptr;  // created and destroyed through ImGui's own calls
};

}  // namespace Engine::Render
