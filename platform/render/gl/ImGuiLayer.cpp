// Dear ImGui drawing of the immediate-mode screens.
#include "render/gl/ImGuiLayer.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>

#include "engine/ui/ImmediateGui.h"
#include "render/Render.h"

namespace Engine::Render {
namespace {

ImVec2 TopLeft(const Rect& r) { return {r.x, r.y}; }
ImVec2 BottomRight(const Rect& r) { return {r.x + r.width, r.y + r.height}; }

}  // namespace

ImGuiLayer::ImGuiLayer(const std::string& fontFile) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  context_ = context;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.Fonts->AddFontFromFileTTF(fontFile.c_str(), 30.0f);
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
    throw RenderError("immediate-mode overlay: the OpenGL 3 backend does not start");
  }
}

ImGuiLayer::~ImGuiLayer() {
  ImGuiContext* context = context_;
  ImGui::SetCurrentContext(context);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(context);
}

int ImGuiLayer::Draw(const UI::GuiContext& gui, int width, int height, float deltaTime) {
  if (gui.items().empty()) return 0;
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DeltaTime = std::max(deltaTime, 1e-4f);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  ImFont* font = ImGui::GetFont();
  for (const UI::GuiItem& item : gui.items()) {
    const float size = std::clamp(item.rect.height * 0.45f, 12.0f, 64.0f);
    const ImVec2 textSize = font->CalcTextSizeA(size, item.rect.width, 0.0f, item.text.c_str());
    if (item.kind == UI::GuiItem::Kind::Button) {
      draw->AddRectFilled(TopLeft(item.rect), BottomRight(item.rect), IM_COL32(66, 66, 74, 235), 6.0f);
      draw->AddRect(TopLeft(item.rect), BottomRight(item.rect), IM_COL32(200, 200, 210, 255), 6.0f, 0, 2.0f);
      const ImVec2 at{item.rect.x + (item.rect.width - textSize.x) * 0.5f, item.rect.y + (item.rect.height - textSize.y) * 0.5f};
      draw->AddText(font, size, at, IM_COL32_WHITE, item.text.c_str(), nullptr, item.rect.width);
    } else {
      draw->AddText(font, size, TopLeft(item.rect), IM_COL32_WHITE, item.text.c_str(), nullptr, item.rect.width);
    }
  }
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  ImGui_ImplOpenGL3_RenderDrawData(data);
  int calls = 0;
  for (int i = 0; i < data->CmdListsCount; ++i) calls += data->CmdLists[i]->CmdBuffer.Size;
  return calls;
}

}  // namespace Engine::Render
