// Attaching the renderer to a runtime: output choice, the frame handler, screenshots.
#include "render/Render.h"

#include <algorithm>

#include "engine/input/InputSystem.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/ImmediateGui.h"
#include "render/Png.h"
#include "render/gl/ImGuiLayer.h"
#include "render/gl/SceneRenderer.h"
#include "render/gl/Surface.h"
#include "render/window/WindowSurface.h"

namespace Engine::Render {

// Drives the picture of a runtime. Attach builds the surface, then the renderer, and registers a
// render-phase handler that calls Frame; Frame moves the particles, decides whether to draw, and
// serves the screenshots that are due from the picture just drawn. RenderHost forwards to this
// state and takes it apart in its destructor. GL work needs the surface's context, so
// DrawAndPresent, Capture, RegisterTexture and the destructor make it current first.
struct RenderHost::Impl {
  Impl(Runtime& r, RenderOptions o) : runtime(r), options(std::move(o)) {}

  // The render phase of one frame: particles move on, the picture is drawn when the options
  // want every frame or a screenshot is due, and due screenshots are written.
  void Frame();
  void DrawAndPresent();
  Runtime& runtime;
  RenderOptions options;
  // Declared in the order they are built; GL objects go before the context that owns them.
  std::unique_ptr<Surface> surface;
  std::unique_ptr<SceneRenderer> renderer;
  // Null until a frame has immediate-mode items to show.
  std::unique_ptr<ImGuiLayer> overlay;
  // Null when the output is headless.
  std::shared_ptr<InputSource> input;
  int handler = 0;
  int framesDrawn = 0;
  // Sorted by time in Attach; Frame looks at the front alone.
  std::vector<Screenshot> pending;
  std::vector<std::string> failed;
  bool hadScreenshots = false;
};

void RenderHost::Impl::DrawAndPresent() {
  surface->MakeCurrent();
  const int width = Screen::width();
  const int height = Screen::height();
  renderer->Draw(width, height);
  const auto* gui = runtime.FindSubsystem<UI::ImmediateGui>();
  if (gui && gui->lastFrame().items().empty() && overlay) {
    overlay->Draw(gui->lastFrame(), width, height, 0.0f);  // lets go of the pictures it held
  } else if (gui && !gui->lastFrame().items().empty()) {
    // Built on first need, so a run without such screens doesn't need a font here. The empty name
    // selects the fallback font, and a missing one throws RenderError.
    if (!overlay) overlay = std::make_unique<ImGuiLayer>(FindFontFile(""));
    // The overlay goes into the same framebuffer that Present receives below, on top of the scene.
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->frame().framebuffer.get());
    renderer->CountDrawCalls(overlay->Draw(gui->lastFrame(), width, height, runtime.time().unscaledDeltaTime));
  }
  ++framesDrawn;
  surface->Present(renderer->frame());
}

void RenderHost::Impl::Frame() {
  renderer->SimulateParticles(runtime.time().deltaTime);
  const double now = runtime.time().unscaledTime;
  // The small tolerance absorbs rounding in summed frame times: ten steps of 0.1 add up to
  // slightly less than 1.0, yet a screenshot set for 1.0 is still due.
  const auto due = [&] { return !pending.empty() && pending.front().atSeconds <= now + 1e-9; };
  if (!options.drawEveryFrame && !due()) return;
  DrawAndPresent();
  if (!due()) return;
  // One read serves all due screenshots: at 1.02 seconds, those set for 1.0 and 1.01 get the same
  // pixels.
  const Texture2D pixels = renderer->ReadPixels();
  while (due()) {
    const Screenshot shot = pending.front();
    // Removed before the write, so a file that fails is logged and listed in failed but not tried
    // again, and it doesn't hold up the quit below.
    pending.erase(pending.begin());
    if (!WritePng(shot.file, pixels)) {
      Debug::LogError("screenshot: cannot write " + shot.file);
      failed.push_back(shot.file);
    }
  }
  if (options.quitAfterScreenshots && hadScreenshots && pending.empty()) runtime.Quit();
}

RenderHost::RenderHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RenderHost::~RenderHost() {
  if (!impl_) return;
  // The handler holds a raw pointer to Impl, so it has to go before anything that Frame uses is
  // destroyed.
  impl_->runtime.RemoveFrameHandler(impl_->handler);
  if (impl_->input)
    if (auto* input = impl_->runtime.FindSubsystem<InputSystem>()) input->RemoveSource(impl_->input);
  impl_->surface->MakeCurrent();
  // These release GL objects and need the context made current above; the surface itself lives
  // until impl_ is destroyed after this body.
  impl_->overlay.reset();
  impl_->renderer.reset();
}

Output RenderHost::output() const { return impl_->options.output; }
// Bypasses Frame: particles don't move and no scheduled screenshot is taken, but the frame still
// counts in framesDrawn.
void RenderHost::RenderFrame() { impl_->DrawAndPresent(); }
int RenderHost::framesDrawn() const { return impl_->framesDrawn; }

Texture2D RenderHost::Capture() const {
  impl_->surface->MakeCurrent();
  return impl_->renderer->ReadPixels();
}

void RenderHost::SaveScreenshot(const std::string& file) const {
  if (!WritePng(file, Capture())) throw RenderError("screenshot: cannot write " + file);
}

const FrameStats& RenderHost::lastFrame() const { return impl_->renderer->stats(); }

std::uint64_t RenderHost::overlayPictureUploads() const { return impl_->overlay ? impl_->overlay->pictureUploads() : 0; }

void RenderHost::RegisterTexture(const std::string& name, std::shared_ptr<const Texture2D> texture) {
  impl_->surface->MakeCurrent();
  impl_->renderer->RegisterTexture(name, std::move(texture));
}

std::size_t RenderHost::pendingScreenshots() const { return impl_->pending.size(); }
const std::vector<std::string>& RenderHost::failedScreenshots() const { return impl_->failed; }

std::unique_ptr<RenderHost> Attach(Runtime& runtime, RenderOptions options) {
  // Comes before the surface is made, because the window takes its size from Screen. Unless both
  // sizes are positive, neither is applied.
  if (options.width > 0 && options.height > 0) Screen::SetResolution(options.width, options.height);
  auto impl = std::make_unique<RenderHost::Impl>(runtime, std::move(options));
  // The parameter has been moved from by now, so the rest of the function reads the copy kept in
  // Impl.
  RenderOptions& o = impl->options;
  if (o.output == Output::Window)
    impl->surface = MakeWindowSurface({o.title, Screen::width(), Screen::height(), o.vsync});
  else
    impl->surface = MakeHeadlessSurface();
  impl->renderer = std::make_unique<SceneRenderer>(runtime, o);
  impl->pending = o.screenshots;
  // A stable sort keeps screenshots of equal time in the order they were listed.
  std::stable_sort(impl->pending.begin(), impl->pending.end(), [](const Screenshot& a, const Screenshot& b) { return a.atSeconds < b.atSeconds; });
  impl->hadScreenshots = !impl->pending.empty();
  if (o.output == Output::Window) {
    impl->input = MakeWindowInput(runtime);
    runtime.Subsystem<InputSystem>().AddSource(impl->input);
  }
  // The immediate-mode screens record in the render phase; they must run before we draw.
  runtime.Subsystem<UI::ImmediateGui>();
  // Impl stays at the same heap address when its unique_ptr moves into the RenderHost, so the
  // pointer in the handler remains valid until the destructor removes it.
  RenderHost::Impl* raw = impl.get();
  impl->handler = runtime.AddFrameHandler(FramePhase::Render, [raw] { raw->Frame(); });
  return std::make_unique<RenderHost>(std::move(impl));
}

bool DisplayAvailable() { return WindowUnavailableReason().empty(); }

Output ChooseOutput(bool windowRequested, bool headlessRequested) {
  if (windowRequested) return Output::Window;
  if (headlessRequested) return Output::Headless;
  // The display is probed only when neither flag decides.
  return DisplayAvailable() ? Output::Window : Output::Headless;
}

}  // namespace Engine::Render
