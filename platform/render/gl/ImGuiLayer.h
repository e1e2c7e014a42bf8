// Draws the immediate-mode screens' record (UI::ImmediateGui) through Dear ImGui's OpenGL 3
// backend into the current framebuffer. Needs a current GL context. Internal.
#pragma once

#include <string>

struct ImGuiContext;

namespace Engine::UI {
class GuiContext;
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

 private:
  ImGuiContext* context_ = nullptr;  // created and destroyed through ImGui's own calls
};

}  // namespace Engine::Render
