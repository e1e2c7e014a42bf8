// SDL2 window, GL context and event pump.
#include "render/window/WindowSurface.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/input/InputSystem.h"
#include "engine/runtime/Application.h"
#include "render/Render.h"
#include "render/window/SdlEvents.h"

namespace Engine::Render {
namespace {

// Opens a desktop window with an OpenGL context, copies finished frames onto it and feeds its
// events to the engine. MakeWindowSurface has to come before MakeWindowInput on the same thread,
// because WindowInput takes its sizes from the window whose context is current. From then on
// Present scales a frame into the back buffer and swaps, while Poll drains SDL's queue into the
// translator. WindowUnavailableReason makes the same display and driver checks without opening a
// window.
struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct ContextDeleter {
  void operator()(void* context) const { SDL_GL_DeleteContext(context); }
};

// SDL's video subsystem for as long as the owner lives.
class VideoSubsystem {
 public:
  VideoSubsystem() {
    // A throw here leaves nothing to undo: the destructor does not run for an object whose
    // constructor threw, so quits stay paired with successful starts.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw RenderError(std::string("window: SDL video does not start: ") + SDL_GetError());
  }
  ~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  VideoSubsystem(const VideoSubsystem&) = delete;
  VideoSubsystem& operator=(const VideoSubsystem&) = delete;
};

// A variable that is set but empty counts as unset.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The reason SDL's current video driver cannot show a window; empty when it can.
std::string DriverProblem() {
  // SDL returns null until video has started, and the empty name then matches no entry below, so
  // callers must start video first.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  for (const char* blind : {"offscreen", "dummy", "evdev"})
    if (name == blind) return "window: no display server can be reached (SDL found only its '" + name + "' driver)";
  return std::string();
}

const char* const kNoDisplay = "window: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";

class WindowSurface final : public Surface {
 public:
  explicit WindowSurface(const WindowSettings& settings) {
    if (std::string problem = DriverProblem(); !problem.empty()) throw RenderError(problem);
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    int width = std::max(settings.width, 1);
    int height = std::max(settings.height, 1);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      // One factor for both sides keeps the aspect, and the 1.0 stops a small window from being
      // enlarged. Wanting 1080 by 1920 on a usable 1920 by 1000 gives min(1, 1.6, 0.469), so the
      // window opens at 506 by 900.
      const float fit = std::min({1.0f, 0.9f * static_cast<float>(usable.w) / static_cast<float>(width),
                                  0.9f * static_cast<float>(usable.h) / static_cast<float>(height)});
      width = std::max(1, static_cast<int>(static_cast<float>(width) * fit));
      height = std::max(1, static_cast<int>(static_cast<float>(height) * fit));
    }
    window_.reset(SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) throw RenderError(std::string("window: cannot open: ") + SDL_GetError());
    context_.reset(SDL_GL_CreateContext(window_.get()));
    if (!context_) throw RenderError(std::string("window: no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(window_.get(), context_.get());
    // The runtime's loop paces frames to the target frame rate; vsync would pace them twice.
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    int pw = 0;
    int ph = 0;
    // On a high-DPI display the drawable can have more pixels than the window size reports.
    SDL_GL_GetDrawableSize(window_.get(), &pw, &ph);
    Screen::SetResolution(pw, ph);
  }

  void MakeCurrent() override { SDL_GL_MakeCurrent(window_.get(), context_.get()); }

  void Present(const Gl::RenderTarget& frame) override {
    int pw = 0;
    int ph = 0;
    // Asked again for each frame because the user can resize the window.
    SDL_GL_GetDrawableSize(window_.get(), &pw, &ph);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.framebuffer.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, pw, ph);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The frame is stretched over the whole drawable, so its aspect changes when the two shapes
    // differ.
    glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, pw, ph, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window_.get());
  }

 private:
  // Members are destroyed in reverse order: context, window, then video. Moving this one down
  // would stop SDL video while the window still exists.
  VideoSubsystem video_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<void, ContextDeleter> context_;
};

class WindowInput final : public InputSource {
 public:
  WindowInput(Runtime& runtime, InputSystem& input) : translator_(runtime, input) {
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
      int w = 0, h = 0, pw = 0, ph = 0;
      SDL_GetWindowSize(window, &w, &h);
      SDL_GL_GetDrawableSize(window, &pw, &ph);
      translator_.SetWindowSize({static_cast<float>(w), static_cast<float>(h)}, {static_cast<float>(pw), static_cast<float>(ph)});
    }
  }
  void Poll(InputSystem&) override {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) translator_.Translate(event);
  }

 private:
  EventTranslator translator_;
};

}  // namespace

std::string WindowUnavailableReason() {
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return kNoDisplay;
  // SDL counts the starts of a subsystem, so the quit below does not end video for a window that
  // is already open.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("window: SDL video does not start: ") + SDL_GetError();
  std::string problem = DriverProblem();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return problem;
}

std::unique_ptr<Surface> MakeWindowSurface(const WindowSettings& settings) {
  // Checked before SDL starts: its probing of display servers that are not there is noisy.
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) throw RenderError(kNoDisplay);
  return std::make_unique<WindowSurface>(settings);
}

std::shared_ptr<InputSource> MakeWindowInput(Runtime& runtime) {
  return std::make_shared<WindowInput>(runtime, runtime.Subsystem<InputSystem>());
}

}  // namespace Engine::Render
