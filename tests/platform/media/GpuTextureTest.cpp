// GL copies of textures in a window's context: made on first use, refreshed only after a
// change, holding the same pixels. Needs a display; headless runs check that no GL is touched.
#include "media/GpuTexture.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MediaTestFiles.h"
#include "media/RenderTexture.h"
#include "media/Texture.h"
#include "render/Render.h"

namespace {

using Engine::Media::Texture;

// A hidden SDL window with a current GL 3.3 core context, or a reason why there is none.
class GlWindow {
 public:
  GlWindow() {
    if (!Engine::Render::DisplayAvailable()) {
      reason_ = "no display";
      return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      reason_ = SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow("media", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ != nullptr) context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) reason_ = SDL_GetError();
  }
  ~GlWindow() {
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    // SDL's video stays up for the rest of the run: shutting it down unloads the GL driver,
    // whose one-time allocations would then show as leaks of an unknown module.
  }
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;
  const std::string& reason() const { return reason_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::string reason_;
};

std::vector<std::uint8_t> ReadBack(unsigned id, int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

TEST(GpuTexture, AWindowContextGetsTheSamePixelsUploadedOncePerChange) {
  const GlWindow window;
  if (!window.reason().empty()) GTEST_SKIP() << window.reason();
  ASSERT_TRUE(Engine::Media::GpuTexture::ContextAvailable());
  auto texture = Texture::Load(MediaTest::Content("stackrush/banner.png"));
  ASSERT_TRUE(texture);
  const unsigned id = texture->GlTexture();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(texture->GlTexture(), id);
  EXPECT_EQ(texture->gpu().uploads(), 1u);
  const auto pixels = texture->pixels();
  EXPECT_EQ(ReadBack(id, texture->width(), texture->height()), std::vector<std::uint8_t>(pixels.begin(), pixels.end()));

  texture->EditPixels()[0] = 7;
  EXPECT_EQ(texture->GlTexture(), id);
  EXPECT_EQ(texture->gpu().uploads(), 2u);
  EXPECT_EQ(ReadBack(id, texture->width(), texture->height())[0], 7);
}

TEST(GpuTexture, NothingIsUploadedWithoutAWindowContext) {
  // EGL headless frames and plain test runs have no current window context.
  if (SDL_GL_GetCurrentContext() != nullptr) GTEST_SKIP() << "a window context is current";
  EXPECT_FALSE(Engine::Media::GpuTexture::ContextAvailable());
  Engine::Media::RenderTexture target(16, 16);
  target.Clear(Engine::Color32{1, 2, 3, 255});
  EXPECT_EQ(target.GlTexture(), 0u);
  EXPECT_EQ(target.gpu().uploads(), 0u);
}

}  // namespace
