// Dear ImGui drawing of the immediate-mode screens.
#include "render/gl/ImGuiLayer.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/ui/ImmediateGui.h"
#include "render/Render.h"

namespace Engine::Render {
namespace {

// Turns the item list of a GuiContext into one Dear ImGui frame and renders it into the bound
// framebuffer. Draw walks the items in order, fetches a texture for each image through Upload, and
// puts rectangles and text on the foreground draw list, so no ImGui window is involved. Upload and
// Draw share pictures_, a cache of GL copies whose used flag is cleared at the start of a frame
// and decides at its end which copies stay. The layer has its own ImGui context, which must be
// current before ImGui or its backend is called.
ImVec2 TopLeft(const Rect& r) { return {r.x, r.y}; }
ImVec2 BottomRight(const Rect& r) { return {r.x + r.width, r.y + r.height}; }

ImTextureID TextureId(GLuint texture) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)); }

}  // namespace

// Looks for a live cache entry, creates one if there is none, and returns early when version and
// size are unchanged. Otherwise it overwrites the texture in place if the size is the same, or
// gives it new storage.
GLuint ImGuiLayer::Upload(const std::shared_ptr<const UI::GuiPicture>& picture) {
  const int width = picture->width();
  const int height = picture->height();
  const auto pixels = picture->pixels();
  // Four bytes per pixel: a 2 by 3 picture must bring exactly 24. Widening before the
  // multiplication keeps large sizes from overflowing int.
  if (width < 1 || height < 1 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return 0;
  auto held = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) {
    // The address alone is not enough, since a new picture may get the address of a destroyed one;
    // an entry whose source has expired is never matched.
    return p.key == picture.get() && !p.source.expired();
  });
  if (held == pictures_.end()) {
    // Size 0 by 0 can't equal a valid picture, so a new entry always takes the glTexImage2D path
    // below, which allocates its storage.
    pictures_.push_back({picture, picture.get(), Gl::MakeTexture(), 0, 0, 0, false});
    held = std::prev(pictures_.end());
    glBindTexture(GL_TEXTURE_2D, held->texture.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else if (held->version == picture->version() && held->width == width && held->height == height) {
    held->used = true;
    return held->texture.get();
  }
  glBindTexture(GL_TEXTURE_2D, held->texture.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (held->width == width && held->height == height) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  held->version = picture->version();
  held->width = width;
  held->height = height;
  held->used = true;
  ++pictureUploads_;
  return held->texture.get();
}

ImGuiLayer::ImGuiLayer(const std::string& fontFile) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  // CreateContext leaves an already current context in place, so the new one is selected
  // explicitly.
  ImGui::SetCurrentContext(context);
  context_ = context;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.Fonts->AddFontFromFileTTF(fontFile.c_str(), 30.0f);
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    // The destructor does not run when a constructor throws, so the context is destroyed here and
    // the earlier one made current again.
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
    throw RenderError("immediate-mode overlay: the OpenGL 3 backend does not start");
  }
}

ImGuiLayer::~ImGuiLayer() {
  ImGuiContext* context = context_;
  // The backend's shutdown works on the current context, and it must come before that context is
  // destroyed.
  ImGui::SetCurrentContext(context);
  pictures_.clear();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(context);
}

int ImGuiLayer::Draw(const UI::GuiContext& gui, int width, int height, float deltaTime) {
  for (Picture& picture : pictures_) picture.used = false;
  if (gui.items().empty()) {
    pictures_.clear();
    return 0;
  }
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  // ImGui asserts on a time step that is not positive, so a paused frame passes 0.0001 s.
  io.DeltaTime = std::max(deltaTime, 1e-4f);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  ImFont* font = ImGui::GetFont();
  for (const UI::GuiItem& item : gui.items()) {
    if (item.kind == UI::GuiItem::Kind::Image) {
      // Top row first in memory: GL's first row is the picture's top, drawn at the rect's top.
      if (const GLuint texture = Upload(item.picture); texture != 0) {
        draw->AddImage(TextureId(texture), TopLeft(item.rect), BottomRight(item.rect), ImVec2(0, 0), ImVec2(1, 1));
      }
      continue;
    }
    // Text takes 45% of the item's height within 12 to 64: height 40 gives 18, height 20 gives 12,
    // height 200 gives 64.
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
  // Copies of pictures no longer shown are let go.
  std::erase_if(pictures_, [](const Picture& p) { return !p.used; });
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  ImGui_ImplOpenGL3_RenderDrawData(data);
  int calls = 0;
  // ImGui starts a new command when the texture or clip rectangle changes, so alternating pictures
  // and text raise this count.
  for (int i = 0; i < data->CmdListsCount; ++i) calls += data->CmdLists[i]->CmdBuffer.Size;
  return calls;
}

}  // namespace Engine::Render
