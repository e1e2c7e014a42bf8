// Smoothing, refresh and the counter's label.
#include "kit/facade/tools/FPSCounter.h"

#include <cmath>
#include <string>

#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"
#include "engine/ui/ImmediateGui.h"

namespace Vantorq::HyperCasual {

// Keeps a smoothed frame rate and shows it through the immediate-mode GUI. Update feeds the
// average and now and then copies it to fps, which the callback added in OnEnable draws. That
// callback captures this, so OnDisable has to remove it.
void FPSCounter::Update() {
  // Unscaled time keeps slow motion out of the rate: with an average of 60, a 0.02 s frame gives
  // 0.9 * 60 + 0.1 / 0.02 = 59.
  const float unscaled = ::Engine::Time::unscaledDeltaTime();
  // A frame of no length has no rate; it would turn the average into infinity for good.
  if (unscaled > 0.0f) _averageFps = _expSmoothingFactor * _averageFps + (1.0f - _expSmoothingFactor) / unscaled;
  if (_timeSinceUpdate >= _refreshFrequency) {
    fps = static_cast<int>(std::lround(_averageFps));
    _timeSinceUpdate = 0.0f;
  } else {
    _timeSinceUpdate += ::Engine::Time::deltaTime();
  }
}

void FPSCounter::OnEnable() {
  // A non-zero screen_ means the label is already registered.
  if (::Engine::Application::isBatchMode() || screen_ != 0) return;
  screen_ = ::Engine::UI::ImmediateGui::Current().Add(this, [this](::Engine::UI::GuiContext& gui) {
    const auto width = static_cast<float>(::Engine::Screen::width());
    const auto height = static_cast<float>(::Engine::Screen::height());
    gui.Button(std::to_string(fps), {width * 0.8f, height * 0.9f, width * 0.2f, height * 0.1f});
  });
}

void FPSCounter::OnDisable() {
  if (screen_ == 0) return;
  if (auto* runtime = ::Engine::Runtime::TryCurrent()) {
    if (auto* gui = runtime->FindSubsystem<::Engine::UI::ImmediateGui>()) gui->Remove(screen_);
  }
  screen_ = 0;
}

}  // namespace Vantorq::HyperCasual
