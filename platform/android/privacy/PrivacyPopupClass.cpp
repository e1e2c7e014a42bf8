// The desktop privacy popup.
#include "android/privacy/PrivacyPopupClass.h"

#include <atomic>
#include <memory>

#include "device/DeviceProfile.h"
#include "android/privacy/RealtimeDelay.h"
#include "engine/async/MainThreadQueue.h"
#include "engine/core/SendMessage.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/Time.h"
#include "render/overlay/ModalDialog.h"

namespace Android {
namespace {

constexpr std::string_view kClassName = "com.vantorq.privacy.PrivacyPopup";
constexpr std::string_view kProxyObject = "core_default_pp_tos_view";

// The members stand in the order of the Java arguments, because ShowTosAndPrivacyPolicyPopup fills
// them by position. Swapping two of them would compile and show the wrong texts.
struct PopupTexts {
  std::string title, description, tosButton, ppButton, acknowledgeButton, tosUrl, ppUrl, cancelMessage;
};

// The popup reports its closing from the Java side, as on a device.
void ReportClosed() {
  JavaThread::Post([] { Engine::SendMessage(kProxyObject, "NativePopupClosed", ""); });
}

// Decides between the two ways of answering: a dialog needs a runtime that is not in batch mode.
bool HasWindow() {
  const Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
  return runtime != nullptr && !runtime->options().batchMode;
}

// Builds a dialog with one paragraph, two links and a single button, so acknowledging is the only
// choice and the callback can ignore what was chosen.
void ShowModal(const PopupTexts& texts, bool pause) {
  Engine::Render::ModalDescription description;
  description.title = texts.title;
  description.paragraphs.push_back({Engine::Render::ModalParagraph::Style::Text, texts.description});
  description.links.push_back({texts.tosButton, texts.tosUrl});
  description.links.push_back({texts.ppButton, texts.ppUrl});
  description.buttons.push_back(texts.acknowledgeButton);
  // Must be read before the pause, otherwise the callback would restore 0 and leave the game
  // stopped.
  const float timeScale = Engine::Time::timeScale();
  if (pause) Engine::Time::SetTimeScale(0.0f);
  // An extra level of sharing lets the callback reach the dialog, which exists only after Open has
  // taken the callback.
  auto holder = std::make_shared<std::shared_ptr<Engine::Render::ModalDialog>>();
  *holder = Engine::Render::ModalDialog::Open(std::move(description), [holder, pause, timeScale](const Engine::Render::ModalChoice&) {
    // The captured `pause` is tested again so that an unpaused popup does not overwrite a time
    // scale set while it was open.
    if (pause) Engine::Time::SetTimeScale(timeScale);
    Engine::Milestones::Write("consent", "privacy popup acknowledged in the window");
    // Runs after the time scale is back; the message itself is sent later, from the Java side's
    // thread.
    ReportClosed();
    // Last on purpose, since dropping the dialog may destroy this callback together with its
    // captures.
    holder->reset();
  });
}

// The answer without a window. It takes no pause flag, because the time scale is not touched here,
// and only Accept leads to "NativePopupClosed"; after Decline or Wait the game goes on without
// that message.
void Answer(const PopupTexts& texts) {
  const auto profile = DeviceProfile::Current();
  switch (profile->privacyPopup.answer) {
    case PrivacyPopupAnswer::Accept:
      // The delay is real time, so it runs out even when the game's time scale is 0.
      AfterRealtime(profile->privacyPopup.delaySeconds, ReportClosed);
      return;
    case PrivacyPopupAnswer::Decline:
      // The popup has no refusal: it shows its cancel message and stays open.
      AfterRealtime(profile->privacyPopup.delaySeconds, [message = texts.cancelMessage] {
        // The message was copied into the closure, as `texts` is only a reference and need not
        // exist any more when the delay is over.
        Engine::Debug::Log("PrivacyPopup: " + message);
        Engine::Milestones::Write("consent", "privacy popup declined: " + message);
      });
      return;
    case PrivacyPopupAnswer::Wait:
      // Leaves a trace of why nothing more happens, since no work is scheduled in this case.
      Engine::Milestones::Write("consent", "privacy popup waits for a person (device profile answer: wait)");
      return;
  }
}

}  // namespace

// Both static methods capture the same shared flag, so it lives as long as either of them. It
// starts as true: a popup shown without a prior configure call pauses the game.
void RegisterPrivacyPopupClass(const std::function<void(JavaClassDefinition)>& add) {
  // The setting lives with the class, as a static field of the Java class would.
  auto pauseEngine = std::make_shared<std::atomic<bool>>(true);
  JavaClassDefinition popup{std::string(kClassName)};
  popup.staticMethods["ConfigureTosAndPrivacyPolicyPopup"] = [pauseEngine](JavaArgs args) -> JavaValue {
    // Affects popups requested from now on; one already requested has taken its own copy.
    pauseEngine->store(Arg<bool>(args, 0));
    return {};
  };
  popup.staticMethods["ShowTosAndPrivacyPolicyPopup"] = [pauseEngine](JavaArgs args) -> JavaValue {
    // Braces evaluate their elements from left to right and fill the struct by position, so
    // argument 0 is the title and argument 7 the cancel message.
    PopupTexts texts{Arg<std::string>(args, 0), Arg<std::string>(args, 1), Arg<std::string>(args, 2),
                     Arg<std::string>(args, 3), Arg<std::string>(args, 4), Arg<std::string>(args, 5),
                     Arg<std::string>(args, 6), Arg<std::string>(args, 7)};
    // Taken at the time of the call and carried along by value, so a later configure call cannot
    // change a popup still waiting in the main thread's queue.
    const bool pause = pauseEngine->load();
    Engine::MainThreadQueue::Dispatch([texts = std::move(texts), pause] {
      if (HasWindow()) {
        ShowModal(texts, pause);
      } else {
        Answer(texts);
      }
    });
    // Has no result to give; the closing is reported to the scene object instead.
    return {};
  };
  add(std::move(popup));
}

}  // namespace Android
