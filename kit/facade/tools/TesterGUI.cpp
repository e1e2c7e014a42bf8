// The tester overlay's lifetime, gesture, event log and buttons.
#include "kit/facade/tools/TesterGUI.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/ui/ImmediateGui.h"
#include "kit/facade/ZelSDK.h"
#include "kit/facade/tools/UnlockSequence.h"

namespace Vantorq::HyperCasual {
namespace {

// Runs a hidden panel of test buttons. Start turns the sequence into a gesture, Update feeds it
// the first finger and toggles the panel, and Show registers Draw with the immediate-mode GUI.
// Draw passes the index of a pressed button to Press, which calls the matching entry of actions.
// This enum, ButtonLabels and the array in Press share one order, so a new button must take the
// same position in all three. Hide removes the drawing callback, while the ad event subscriptions
// made by the first Show last until OnDestroy.
enum Button : std::size_t {
  ShowVideo,
  ShowInterstitial,
  ShowBanner,
  HideBanner,
  ShowFps,
  HideFps,
  LogAnalyticsEvent,
  FetchRemoteConfig,
  MediationIntegrationTest,
  MediationTestSuite,
  CrashTest,
  ExitTesterMode,
  ButtonCount
};

// The facade's interstitial, rewarded and banner events with their names.
template <class Watch>
void ForEachAdEvent(Watch&& watch) {
  watch(ZelSDK::InterstitialDisplayEvent, "InterstitialDisplayEvent");
  watch(ZelSDK::InterstitialCloseEvent, "InterstitialCloseEvent");
  watch(ZelSDK::InterstitialClickEvent, "InterstitialClickEvent");
  watch(ZelSDK::InterstitialFailEvent, "InterstitialFailEvent");
  watch(ZelSDK::VideoDisplayEvent, "VideoDisplayEvent");
  watch(ZelSDK::VideoSuccessEvent, "VideoSuccessEvent");
  watch(ZelSDK::VideoCancelEvent, "VideoCancelEvent");
  watch(ZelSDK::VideoFailEvent, "VideoFailEvent");
  watch(ZelSDK::VideoClickEvent, "VideoClickEvent");
  watch(ZelSDK::BannerDisplayEvent, "BannerDisplayEvent");
}

}  // namespace

::Engine::Ref<TesterGUI> TesterGUI::instance_;

const std::vector<std::string>& TesterGUI::ButtonLabels() {
  static const std::vector<std::string> labels = {"Show Video",
                                                  "Show Interstitial",
                                                  "Show Banner",
                                                  "Hide Banner",
                                                  "Show FPS",
                                                  "Hide FPS",
                                                  "Firebase Log Event",
                                                  "Firebase Fetch RemoteConfig",
                                                  "IronSource integration test",
                                                  "IronSource Testu Suite",
                                                  "CRASH TEST",
                                                  "Exit Tester Mode"};
  return labels;
}

void TesterGUI::Awake() {
  if (instance_ && instance_.get() != this) {
    // Start, Update and Show check this flag, so the extra copy stays inert should they still be
    // called on it.
    duplicate_ = true;
    ::Engine::Object::Destroy(gameObject());
    return;
  }
  instance_ = this;
  // A child lives as long as its parent (the facade's object); a root object is kept itself.
  if (!transform()->parent()) ::Engine::Object::DontDestroyOnLoad(gameObject());
}

void TesterGUI::Start() {
  if (duplicate_) return;
  // Sequence is parsed only here, so changing it later has no effect on the gesture.
  const UnlockSequence sequence = UnlockSequence::Parse(Sequence);
  if (!sequence.valid()) {
    ::Engine::Debug::LogError(sequence.error, this);
    // gesture_ stays null, which makes Update return early; Show can still open the overlay from
    // code.
    return;
  }
  gesture_ = std::make_unique<UnlockGesture>(sequence.codes, CornerSize);
  // The gesture begins with a screen of zero size, on which each touch at non-negative coordinates
  // would count as "TR", so it needs the real size before the first Move.
  UpdateScreen();
}

void TesterGUI::UpdateScreen() {
  orientation_ = ::Engine::Screen::orientation();
  if (gesture_) gesture_->SetScreen(static_cast<float>(::Engine::Screen::width()), static_cast<float>(::Engine::Screen::height()));
}

void TesterGUI::Update() {
  if (duplicate_ || !gesture_) return;
  // The corner zones depend on width and height, which swap when the device turns.
  if (::Engine::Screen::orientation() != orientation_) UpdateScreen();
  if (::Engine::Input::touchCount() == 0) return;
  const ::Engine::Touch touch = ::Engine::Input::GetTouch(0);
  if (touch.phase == ::Engine::TouchPhase::Began) {
    // Only clears the record. The starting corner is recorded once the finger moves inside it,
    // because positions are taken from the Moved phase alone.
    gesture_->Begin();
  } else if (touch.phase == ::Engine::TouchPhase::Moved && gesture_->Move(touch.position)) {
    Toggle();
  }
}

void TesterGUI::Toggle() {
  if (shown_) {
    Hide();
  } else {
    Show();
  }
}

void TesterGUI::Show() {
  // A second registration would overwrite screen_ and leave the first callback with no handle to
  // remove it by.
  if (shown_ || duplicate_) return;
  shown_ = true;
  // Subscribing once keeps a reopened overlay from logging each event twice.
  if (!subscribed_) SubscribeToFacade();
  ::Engine::Milestones::Write("kit", "tester overlay shown");
  // Headless runs keep the screen too: it draws nothing there, but scripted taps press its buttons.
  screen_ = ::Engine::UI::ImmediateGui::Current().Add(this, [this](::Engine::UI::GuiContext& gui) { Draw(gui); });
}

void TesterGUI::Hide() {
  if (!shown_) return;
  shown_ = false;
  if (screen_ != 0) {
    // Hide also runs from OnDestroy, when the engine or its GUI may already be gone; then there is
    // nothing to remove from.
    if (auto* runtime = ::Engine::Runtime::TryCurrent()) {
      if (auto* gui = runtime->FindSubsystem<::Engine::UI::ImmediateGui>()) gui->Remove(screen_);
    }
    screen_ = 0;
  }
  ::Engine::Milestones::Write("kit", "tester overlay hidden");
}

void TesterGUI::SubscribeToFacade() {
  subscribed_ = true;
  ForEachAdEvent([this](::Engine::Event<>& event, const char* name) {
    const std::string line = std::string("TestZelSDK :: ") + name;
    // The handler holds its own copy of the line, since it runs long after this function has
    // returned.
    auto token = event += [line] { ::Engine::Debug::Log(line); };
    // The event's address is kept beside the token because OnDestroy needs both to unsubscribe.
    subscriptions_.emplace_back(&event, std::move(token));
  });
}

void TesterGUI::Draw(::Engine::UI::GuiContext& gui) {
  const auto width = static_cast<float>(::Engine::Screen::width());
  const auto height = static_cast<float>(::Engine::Screen::height());
  const auto& labels = ButtonLabels();
  const float margin = width * 0.1f;
  // The column takes the middle 80% of the height. On a screen 1200 high, twelve buttons get slots
  // of 960 / 12 = 80: the first starts at 120, the last at 120 + 11 * 80 = 1000, and each is 80 *
  // 0.85 = 68 high, leaving a gap of 12.
  const float slot = height * 0.8f / static_cast<float>(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const ::Engine::Rect rect{margin, height * 0.1f + slot * static_cast<float>(i), width - 2.0f * margin, slot * 0.85f};
    if (gui.Button(labels[i], rect)) Press(i);
  }
}

void TesterGUI::Press(std::size_t button) {
  // Handled first because the array below has no entry for this button, and at() would throw for
  // its index.
  if (button == ExitTesterMode) {
    Hide();
    return;
  }
  // In the order of the buttons, without the last one (Exit Tester Mode).
  const std::array<const std::function<void()>*, ButtonCount - 1> calls = {
      &actions.showVideo,          &actions.showInterstitial,         &actions.showBanner,
      &actions.hideBanner,         &actions.showFps,                  &actions.hideFps,
      &actions.logAnalyticsEvent,  &actions.fetchRemoteConfig,        &actions.mediationIntegrationTest,
      &actions.mediationTestSuite, &actions.crashTest};
  // A reference to the member itself, so an action replaced after the overlay was shown takes
  // effect at the next press.
  const std::function<void()>& call = *calls.at(button);
  // Calling an empty std::function would throw std::bad_function_call.
  if (!call) {
    ::Engine::Debug::LogWarning("TestZelSDK :: \"" + ButtonLabels()[button] + "\" is not available in this build", this);
    return;
  }
  call();
}

void TesterGUI::OnDestroy() {
  // The facade's events can outlive this component, so its handlers are taken off one by one.
  for (auto& [event, token] : subscriptions_) *event -= token;
  subscriptions_.clear();
  // The drawing callback captures this and must be gone before the object is.
  Hide();
  // A destroyed duplicate must not clear the reference to the surviving instance.
  if (instance_.get() == this) instance_ = nullptr;
}

}  // namespace Vantorq::HyperCasual
