// Headless GL: EGL on the surfaceless platform with an OpenGL 3.3 core context.
#include <epoxy/egl.h>

#include <cstdio>
#include <string>

#include "render/Render.h"
#include "render/gl/Surface.h"

namespace Engine::Render {
namespace {

// Provides a Surface for drawing with OpenGL where there is no window system. MakeHeadlessSurface
// constructs a HeadlessSurface, which takes the process-wide display from SharedDisplay, creates
// its own context there and makes it current. With no EGL surface behind the context, drawing has
// to go into framebuffer objects. A failed setup step throws RenderError, mostly with the text
// from EglErrorText.
std::string EglErrorText(const char* what) {
  return std::string("headless rendering: ") + what + " failed (EGL error 0x" + [] {
    char buffer[16];
    // eglGetError also resets the error, so this text must be built before any other EGL call is
    // made.
    std::snprintf(buffer, sizeof buffer, "%04x", static_cast<unsigned>(eglGetError()));
    return std::string(buffer);
  }() + ")";
}

// The surfaceless display, initialised once for the process and never terminated: each
// headless host makes its own context on it, and keeping the driver loaded spares reloading
// it per host (and lets leak checkers name Mesa's own allocations).
EGLDisplay SharedDisplay() {
  // If the initialiser throws, the static stays unset and the next call tries again.
  static const EGLDisplay display = [] {
    // Asked without a display, because the platform must be known before one can be opened.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
      throw RenderError("headless rendering: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless); install Mesa's EGL driver");
    const EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) throw RenderError(EglErrorText("eglGetPlatformDisplayEXT"));
    if (eglInitialize(d, nullptr, nullptr) != EGL_TRUE) throw RenderError(EglErrorText("eglInitialize"));
    return d;
  }();
  return display;
}

// Owns its context but not the display, which other surfaces may be using.
class HeadlessSurface final : public Surface {
 public:
  HeadlessSurface() : display_(SharedDisplay()) {
    try {
      Create();
    } catch (...) {
      // The destructor does not run when a constructor throws, so a half-made context is released
      // here.
      Release();
      throw;
    }
  }
  ~HeadlessSurface() override { Release(); }
  HeadlessSurface(const HeadlessSurface&) = delete;
  HeadlessSurface& operator=(const HeadlessSurface&) = delete;

  void MakeCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
  // There is nothing to show, so this only waits until GL has finished the drawing.
  void Present(const Gl::RenderTarget&) override { glFinish(); }

 private:
  void Create() {
    if (!epoxy_has_egl_extension(display_, "EGL_KHR_surfaceless_context"))
      throw RenderError("headless rendering: EGL_KHR_surfaceless_context is missing");
    // Must come before the context is created: EGL's default API is OpenGL ES.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) throw RenderError(EglErrorText("eglBindAPI(OpenGL)"));
    // The surface type defaults to window configs; 0 drops that demand, as no surface is ever
    // made.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed and still find no config, hence the check of count.
    if (eglChooseConfig(display_, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1)
      throw RenderError(EglErrorText("eglChooseConfig"));
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT) throw RenderError(EglErrorText("eglCreateContext(OpenGL 3.3 core)"));
    // Leaves the context current, so GL calls can follow construction at once.
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE)
      throw RenderError(EglErrorText("eglMakeCurrent"));
  }
  void Release() {
    if (display_ == EGL_NO_DISPLAY) return;
    // Unbinds first, since EGL puts off destroying a context that is still current. The thread is
    // left with no context, so another surface needs MakeCurrent before it draws.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
  }

  const EGLDisplay display_;
  // Stays empty until Create succeeds in making a context, which lets Release run after a failure
  // at any step.
  EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace

std::unique_ptr<Surface> MakeHeadlessSurface() { return std::make_unique<HeadlessSurface>(); }

}  // namespace Engine::Render
