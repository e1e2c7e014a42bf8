// GL uploads of texture pixels, through libepoxy, guarded by the window's current context.
#include "media/GpuTexture.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <utility>

#include "engine/async/MainThreadQueue.h"

namespace Engine::Media {

GpuTexture::~GpuTexture() { Release(); }

GpuTexture::GpuTexture(GpuTexture&& other) noexcept
    : id_(std::exchange(other.id_, 0)),
      width_(other.width_),
      height_(other.height_),
      version_(other.version_),
      uploaded_(std::exchange(other.uploaded_, false)),
      uploads_(other.uploads_) {}

GpuTexture& GpuTexture::operator=(GpuTexture&& other) noexcept {
  if (this != &other) {
    Release();
    id_ = std::exchange(other.id_, 0);
    width_ = other.width_;
    height_ = other.height_;
    version_ = other.version_;
    uploaded_ = std::exchange(other.uploaded_, false);
    uploads_ = other.uploads_;
  }
  return *this;
}

bool GpuTexture::ContextAvailable() {
  // Headless frames draw through EGL, not SDL: SDL's current context is a window's only.
  // Without SDL's video there is no window; asking for the context then would only record an
  // error inside SDL on every frame.
  return MainThreadQueue::OnMainThread() && SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr;
}

unsigned GpuTexture::Sync(int width, int height, const std::uint8_t* rgba, std::uint64_t version) {
  if (width <= 0 || height <= 0 || rgba == nullptr || !ContextAvailable()) return id_;
  if (uploaded_ && version == version_ && width == width_ && height == height_) return id_;
  // The renderer's binding and unpack alignment are put back afterwards.
  GLint boundBefore = 0;
  GLint alignmentBefore = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundBefore);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignmentBefore);
  if (id_ == 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    id_ = name;
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    glBindTexture(GL_TEXTURE_2D, id_);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (width == width_ && height == height_ && uploaded_) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignmentBefore);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundBefore));
  width_ = width;
  height_ = height;
  version_ = version;
  uploaded_ = true;
  ++uploads_;
  return id_;
}

void GpuTexture::Release() {
  // Without the context the name died with it; deleting would touch another context.
  if (id_ != 0 && ContextAvailable()) {
    const GLuint name = id_;
    glDeleteTextures(1, &name);
  }
  id_ = 0;
  uploaded_ = false;
}

}  // namespace Engine::Media
