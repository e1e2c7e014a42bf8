// The ads of the mediation stand-in in a window. The full-screen ad: a card naming the network
// and the placement (covered by the ad's picture when it has one), a tap area that counts as a
// click on the ad, a countdown, and a close
// button once the ad may be closed (for a rewarded video: once it has played to its end). The
// banner: a strip along the bottom of the screen naming its network; a tap on it is a click.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/ImmediateGui.h"

namespace Engine::Mediation {

struct AdScreen {
  bool rewarded = false;
  std::string network;
  std::string placement;
  double lengthSeconds = 5.0;
  double closeButtonDelaySeconds = 3.0;
  // The creative, drawn in its own shape over the card; empty: the card alone.
  std::shared_ptr<const UI::GuiPicture> creative;
};

// Shows `screen` on the running engine's immediate-mode overlay until its close button is
// pressed or RemoveAdScreen; `onClick` for a tap on the ad, `onClose(watched)` once when the
// button closes it. Returns its id, or 0 (nothing shown) when there is no window (headless or
// batch runs). Main thread only.
int PresentAdScreen(const AdScreen& screen, std::function<void()> onClick, std::function<void(bool)> onClose);
// Takes the screen away without calling its onClose; an id already closed is ignored.
void RemoveAdScreen(int id);

// Draws the banner strip until RemoveBannerStrip; returns its id, or 0 (nothing drawn) when
// there is no window. Main thread only.
int PresentBannerStrip(const std::string& network, std::function<void()> onClick);
void RemoveBannerStrip(int id);

}  // namespace Engine::Mediation
