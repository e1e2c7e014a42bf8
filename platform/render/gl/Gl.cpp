// OpenGL object owners and shader compilation.
#include "render/gl/Gl.h"

#include <string>

#include "render/Render.h"

namespace Engine::Render::Gl {

// Creates GL objects and puts their names into Handles that delete them. The small Delete
// functions give each object kind the one-argument form that Handle takes as its template
// parameter. MakeProgram, MakeRgbaTexture and MakeRenderTarget build on the plain Make functions
// and throw RenderError where GL reports a failed compile, link or framebuffer. A GL context must
// be current for these calls, and also when a Handle is destroyed.
void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void DeleteRenderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }
void DeleteProgram(GLuint id) { glDeleteProgram(id); }

// glGen only reserves a name; the object takes shape when it is first bound. The same holds for
// the four functions below.
Buffer MakeBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return Buffer(id);
}
VertexArray MakeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return VertexArray(id);
}
Texture MakeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return Texture(id);
}
Framebuffer MakeFramebuffer() {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  return Framebuffer(id);
}
Renderbuffer MakeRenderbuffer() {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  return Renderbuffer(id);
}

namespace {

// The caller owns the returned shader. The source must end in a null, since no length is passed.
GLuint CompileShader(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing null and may be 0 when there is no log, so the string keeps
    // at least one character.
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    // No Handle owns the shader, so it is deleted by hand before the throw, and only after its log
    // has been read.
    glDeleteShader(shader);
    throw RenderError("shader does not compile: " + log);
  }
  return shader;
}

}  // namespace

Program MakeProgram(const char* vertexSource, const char* fragmentSource) {
  const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  try {
    fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // The vertex shader is a bare name too and would leak if the fragment shader fails to compile.
    glDeleteShader(vs);
    throw;
  }
  Program program(glCreateProgram());
  glAttachShader(program.get(), vs);
  glAttachShader(program.get(), fs);
  glLinkProgram(program.get());
  // Attached shaders are only marked here and go away with the program. Doing this before the link
  // check leaves the failure path nothing to clean up but the program, which its Handle deletes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program.get(), GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program.get(), GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program.get(), length, nullptr, log.data());
    throw RenderError("shader program does not link: " + log);
  }
  return program;
}

// Gives -1 for a name that is not an active uniform; GL ignores values set at -1.
GLint Uniform(const Program& program, const char* name) { return glGetUniformLocation(program.get(), name); }

Texture MakeRgbaTexture(int width, int height, const void* pixels) {
  Texture texture = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, texture.get());
  // GL's default minifying filter expects mipmaps, and with only level 0 present the texture would
  // be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are read without padding. The setting belongs to the context and outlives this call, as
  // does the texture binding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return texture;
}

RenderTarget MakeRenderTarget(int width, int height) {
  RenderTarget target;
  target.width = width;
  target.height = height;
  target.color = MakeRgbaTexture(width, height, nullptr);
  target.depth = MakeRenderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, target.depth.get());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  target.framebuffer = MakeFramebuffer();
  // The new framebuffer stays bound on return, so a caller that wants another one must bind it.
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer.get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color.get(), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depth.get());
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // A size of zero ends here as well. The throw destroys target, whose Handles delete what was
  // made so far.
  if (status != GL_FRAMEBUFFER_COMPLETE)
    throw RenderError("framebuffer of " + std::to_string(width) + "x" + std::to_string(height) + " is incomplete");
  return target;
}

}  // namespace Engine::Render::Gl
