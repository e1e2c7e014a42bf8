// The engine's picture: attaches a renderer to a runtime, drawing its cameras, mesh renderers,
// particles and UI each frame into a window (SDL2 + OpenGL 3.3) or headless (EGL surfaceless,
// offscreen) with PNG screenshots. No graphics headers leak from here.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/rendering/Texture.h"
#include "engine/ui/Color.h"

namespace Engine {
class Runtime;
}

namespace Engine::Render {

// Raised when the graphics system cannot be set up (no display, no EGL, no GL 3.3 core).
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Output { Window, Headless };

// A picture of the frame drawn at or after `atSeconds` of unscaled game time.
struct Screenshot {
  std::string file;
  double atSeconds = 0.0;
};

// The scene's one directional light (shining along `direction`) and its ambient light.
struct Lighting {
  Vector3 direction{0.35f, -0.8f, 0.5f};
  Color color{1.0f, 0.96f, 0.9f, 1.0f};
  Color ambient{0.38f, 0.4f, 0.45f, 1.0f};
};

struct RenderOptions {
  Output output = Output::Headless;
  // The picture's size in pixels; 0 keeps the runtime's screen size. A window shrinks to fit
  // the display, keeping the aspect; the screen size then follows the window.
  int width = 0;
  int height = 0;
  std::vector<Screenshot> screenshots;
  // Quit the runtime once every screenshot is written (for scripted headless runs).
  bool quitAfterScreenshots = false;
  // False: the frame handler draws only the frames that a screenshot is due in (particles
  // still move on every frame). Scripted headless runs need no other picture, and drawing
  // costs far more than the game in software.
  bool drawEveryFrame = true;
  std::string title = "Copter";
  // Off by default: the runtime's loop paces frames to Application::targetFrameRate.
  bool vsync = false;
  Color background{0.2f, 0.32f, 0.5f, 1.0f};
  Lighting lighting;
};

// What the last frame drew.
struct FrameStats {
  int drawCalls = 0;
  int meshInstances = 0;
  int cameras = 0;
  int particles = 0;
};

// Owns the picture of one runtime: its GL context (window or headless), the renderer and its
// frame handler. Destroy it before the runtime it was attached to.
class RenderHost {
 public:
  struct Impl;
  explicit RenderHost(std::unique_ptr<Impl> impl);
  ~RenderHost();
  RenderHost(const RenderHost&) = delete;
  RenderHost& operator=(const RenderHost&) = delete;

  Output output() const;
  // Draws and shows a frame now (the frame handler does this in FramePhase::Render).
  void RenderFrame();
  // Frames drawn since attaching.
  int framesDrawn() const;
  // The last frame's pixels, bottom row first (screen points index them directly).
  Texture2D Capture() const;
  // Writes the last frame as a PNG; throws RenderError when the file cannot be written.
  void SaveScreenshot(const std::string& file) const;
  const FrameStats& lastFrame() const;
  // Pixel uploads of the immediate-mode screens' pictures so far: one per new or changed picture.
  std::uint64_t overlayPictureUploads() const;
  // Makes a texture known by name, for UI images whose sprite names it.
  void RegisterTexture(const std::string& name, std::shared_ptr<const Texture2D> texture);
  // Screenshots of the options still to be taken.
  std::size_t pendingScreenshots() const;
  // Files of scheduled screenshots that could not be written.
  const std::vector<std::string>& failedScreenshots() const;

 private:
  std::unique_ptr<Impl> impl_;
};

// Sets up the output and registers the render handler on `runtime`; throws RenderError.
std::unique_ptr<RenderHost> Attach(Runtime& runtime, RenderOptions options);

// True when a window can be opened: a display server is named and SDL reaches it with a
// driver that shows windows (not its offscreen or dummy ones).
bool DisplayAvailable();

// --window wins, then --headless; with neither, a window when a display is present.
Output ChooseOutput(bool windowRequested, bool headlessRequested);

}  // namespace Engine::Render
