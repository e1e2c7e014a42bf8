// The kit's tester overlay: hidden until the unlock gesture is drawn through the screen's
// corners, then a column of buttons that call the facade's ads, the frame-rate counter, the
// analytics and remote configuration services, the mediation SDK's checks and a test crash.
// Once shown it writes "TestZelSDK :: <EventName>" to the engine log for each ad event of the
// facade. One instance per process (extra ones destroy themselves); it survives scene loads.
// The buttons draw only in a window; the gesture is read from the first finger (the mouse
// plays it on the desktop).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/Event.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/runtime/Application.h"
#include "kit/facade/tools/TesterActions.h"
#include "kit/facade/tools/UnlockGesture.h"

namespace Engine::UI {
class GuiContext;
}

namespace Vantorq::HyperCasual {

class TesterGUI : public ::Engine::Component {
 public:
  static constexpr float CornerSize = 0.2f;
  static constexpr const char* DefaultSequence = "TL;TR;BR;BL;TL;";

  // The unlock sequence; read when the overlay starts.
  std::string Sequence = DefaultSequence;
  // What the buttons call.
  TesterActions actions = TesterActions::Defaults();

  static TesterGUI* instance() { return instance_.get(); }

  bool IsShown() const { return shown_; }
  // False when the sequence was refused at start.
  bool CanUnlock() const { return gesture_ != nullptr; }
  void Show();
  void Hide();

  // The buttons' labels, top to bottom.
  static const std::vector<std::string>& ButtonLabels();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Toggle();
  void SubscribeToFacade();
  void Draw(::Engine::UI::GuiContext& gui);
  void Press(std::size_t button);
  void UpdateScreen();

  static ::Engine::Ref<TesterGUI> instance_;

  std::unique_ptr<UnlockGesture> gesture_;
  ::Engine::ScreenOrientation orientation_ = ::Engine::ScreenOrientation::Portrait;
  bool duplicate_ = false;
  bool shown_ = false;
  bool subscribed_ = false;
  int screen_ = 0;
  std::vector<std::pair<::Engine::Event<>*, ::Engine::Delegate<>>> subscriptions_;
};

}  // namespace Vantorq::HyperCasual
