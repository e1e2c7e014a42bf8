// Owners of OpenGL objects and the shader compiler the renderer builds on. Internal to
// platform/render: the only place besides the context code that includes the GL headers.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <utility>

namespace Engine::Render::Gl {

// One GL object name with the function that deletes it; movable, not copyable.
template <void (*Delete)(GLuint)>
class Handle {
 public:
  Handle() = default;
  explicit Handle(GLuint id) : id_(id) {}
  ~Handle() { Reset(); }
  Handle(Handle&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  GLuint get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Reset() {
    if (id_ != 0) Delete(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

void DeleteBuffer(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteTexture(GLuint id);
void DeleteFramebuffer(GLuint id);
void DeleteRenderbuffer(GLuint id);
void DeleteProgram(GLuint id);

using Buffer = Handle<DeleteBuffer>;
using VertexArray = Handle<DeleteVertexArray>;
using Texture = Handle<DeleteTexture>;
using Framebuffer = Handle<DeleteFramebuffer>;
using Renderbuffer = Handle<DeleteRenderbuffer>;
using Program = Handle<DeleteProgram>;

Buffer MakeBuffer();
VertexArray MakeVertexArray();
Texture MakeTexture();
Framebuffer MakeFramebuffer();
Renderbuffer MakeRenderbuffer();

// Compiles and links; throws Render::RenderError with the driver's log on failure.
Program MakeProgram(const char* vertexSource, const char* fragmentSource);
GLint Uniform(const Program& program, const char* name);

// An RGBA8 texture of the given size with linear filtering, clamped; pixels may be null.
Texture MakeRgbaTexture(int width, int height, const void* pixels);

// A colour texture with a depth buffer to draw into.
struct RenderTarget {
  int width = 0;
  int height = 0;
  Framebuffer framebuffer;
  Texture color;
  Renderbuffer depth;
};
// Throws RenderError when the framebuffer is incomplete.
RenderTarget MakeRenderTarget(int width, int height);

}  // namespace Engine::Render::Gl
