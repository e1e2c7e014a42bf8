// A desktop window (SDL2) with an OpenGL 3.3 core context, and the input source that pumps its
// events into the engine. Internal to platform/render.
#pragma once

#include <memory>
#include <string>

#include "engine/input/InputSource.h"
#include "render/gl/Surface.h"

namespace Engine {
class Runtime;
}

namespace Engine::Render {

struct WindowSettings {
  std::string title;
  int width = 0;  // wanted size in pixels; shrunk to fit the display, keeping the aspect
  int height = 0;
  bool vsync = false;
};

// Why no window can be opened here, for the player; empty when one can. Without a display
// server SDL falls back to drivers that show nothing (offscreen, dummy): those count as none.
std::string WindowUnavailableReason();

// Opens the window; sets the screen size to its drawable size. Throws RenderError, also
// when there is no display (see WindowUnavailableReason).
std::unique_ptr<Surface> MakeWindowSurface(const WindowSettings& settings);

// Polls SDL's events on each input poll and translates them (see EventTranslator).
std::shared_ptr<InputSource> MakeWindowInput(Runtime& runtime);

}  // namespace Engine::Render
