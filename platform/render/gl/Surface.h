// Where frames end up: a GL 3.3 core context made current, and, for a window, a way to show
// the finished offscreen frame. Internal to platform/render.
#pragma once

#include <memory>

#include "render/gl/Gl.h"

namespace Engine::Render {

class Surface {
 public:
  virtual ~Surface() = default;
  virtual void MakeCurrent() = 0;
  // Shows the drawn frame (a window copies it to its back buffer and swaps).
  virtual void Present(const Gl::RenderTarget& frame) = 0;
};

// An EGL context on Mesa's surfaceless platform: no display server, no window; frames are
// drawn only into framebuffer objects. Throws RenderError with the reason when unavailable.
std::unique_ptr<Surface> MakeHeadlessSurface();

}  // namespace Engine::Render
