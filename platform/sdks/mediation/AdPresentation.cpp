// The ad card on the immediate-mode overlay: layout in fractions of the screen, times from the
// runtime's real-time clock.
#include "sdks/mediation/AdPresentation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/ImmediateGui.h"

namespace Engine::Mediation {
namespace {

// Draws ads on the immediate-mode overlay and reports taps and closing through the caller's
// handlers. PresentAdScreen puts the ad, its handlers and the opening time into one shared
// Showing, captured by the overlay callback; Draw works out layout and elapsed time from it anew
// on each call. The overlay's id serves both as the caller's handle for removal and, inside
// Showing, as the mark that the ad is still open. The banner has no timing or close state, so its
// callback captures just the network name and click handler.
struct Showing {
  AdScreen screen;
  std::function<void()> onClick;
  std::function<void(bool)> onClose;
  double openedAt = 0;
  int id = 0;
};

void Draw(const std::shared_ptr<Showing>& showing, UI::GuiContext& gui) {
  Runtime* runtime = Runtime::TryCurrent();
  if (runtime == nullptr || showing->id == 0) return;
  const float width = static_cast<float>(Screen::width());
  const float height = static_cast<float>(Screen::height());
  // One text line is 1/24 of the height, kept within 14 to 96 pixels: 45 at a height of 1080, but
  // 14 rather than 10 at 240.
  const float line = std::clamp(height / 24.0f, 14.0f, 96.0f);
  const double elapsed = runtime->RealtimeNow() - showing->openedAt;
  const AdScreen& screen = showing->screen;

  gui.Label(screen.rewarded ? "Rewarded video" : "Advertisement", {line * 0.5f, line * 0.5f, width - line * 5.0f, line});
  // The whole card is the ad: a tap on it is a click.
  const Rect card{line * 0.5f, line * 2.0f, width - line, height - line * 5.0f};
  // The card starts at two lines down and the corner button ends at 1.75, so pressing Close is not
  // also a click on the ad.
  if (gui.Button(screen.network + "\n" + screen.placement, card) && showing->onClick) showing->onClick();
  if (screen.creative) gui.Image(screen.creative, UI::FitPicture(card, screen.creative->width(), screen.creative->height()));

  const double remaining = std::max(0.0, screen.closeButtonDelaySeconds - elapsed);
  const Rect corner{width - line * 4.0f, line * 0.25f, line * 3.5f, line * 1.5f};
  if (remaining > 0.0) {
    // Rounded up, so 2.1 seconds left shows 3 and the count does not reach 0 before the button
    // appears.
    gui.Label(fmt::format("{}", static_cast<int>(std::ceil(remaining))), corner);
    return;
  }
  if (screen.rewarded && elapsed >= screen.lengthSeconds) {
    gui.Label("Reward earned", {line * 0.5f, height - line * 2.5f, width - line, line * 1.5f});
  }
  if (gui.Button("Close", corner)) {
    const auto keep = showing;  // removing the screen drops the overlay's copy
    // The id is zeroed before removal, so a later Draw of this object returns at its first check.
    if (auto* overlay = runtime->FindSubsystem<UI::ImmediateGui>()) overlay->Remove(std::exchange(keep->id, 0));
    // A rewarded video of 5 seconds closed at 3.5 reports false; an ad that is not rewarded
    // reports true at any time.
    if (keep->onClose) keep->onClose(elapsed >= screen.lengthSeconds || !screen.rewarded);
  }
}

void RemoveScreen(int id) {
  if (id == 0) return;
  if (Runtime* runtime = Runtime::TryCurrent()) {
    if (auto* overlay = runtime->FindSubsystem<UI::ImmediateGui>()) overlay->Remove(id);
  }
}

bool HasWindow() {
  const Runtime* runtime = Runtime::TryCurrent();
  return runtime != nullptr && !runtime->options().batchMode;
}

}  // namespace

int PresentAdScreen(const AdScreen& screen, std::function<void()> onClick, std::function<void(bool)> onClose) {
  if (!HasWindow()) return 0;
  Runtime* runtime = Runtime::TryCurrent();
  auto showing = std::make_shared<Showing>();
  showing->screen = screen;
  showing->onClick = std::move(onClick);
  showing->onClose = std::move(onClose);
  showing->openedAt = runtime->RealtimeNow();
  // The callback shares the object, so it sees the id although that is assigned after Add returns.
  showing->id = UI::ImmediateGui::Current().Add(nullptr, [showing](UI::GuiContext& gui) { Draw(showing, gui); });
  return showing->id;
}

void RemoveAdScreen(int id) { RemoveScreen(id); }

int PresentBannerStrip(const std::string& network, std::function<void()> onClick) {
  if (!HasWindow()) return 0;
  return UI::ImmediateGui::Current().Add(nullptr, [network, onClick = std::move(onClick)](UI::GuiContext& gui) {
    const float width = static_cast<float>(Screen::width());
    const float height = static_cast<float>(Screen::height());
    // The smart banner: the full width, 50 density-independent pixels high.
    const float strip = std::max(24.0f, std::round(50.0f * Screen::dpi() / 160.0f));
    // The strip is 50 pixels high at 160 dpi and 100 at 320; the floor of 24 covers very low or
    // zero dpi.
    if (gui.Button("Ad - " + network, {0.0f, height - strip, width, strip}) && onClick) onClick();
  });
}

void RemoveBannerStrip(int id) { RemoveScreen(id); }

}  // namespace Engine::Mediation
