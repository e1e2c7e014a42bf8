// The desktop consent screen: parses the request, then answers it through the modal or the
// device profile.
#include "android/privacy/ConsentScreenClass.h"


#include <memory>

#include "device/DeviceProfile.h"
#include "android/privacy/ConsentForm.h"
#include "android/privacy/RealtimeDelay.h"
#include "engine/async/MainThreadQueue.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/Time.h"

namespace Android {
namespace {

constexpr std::string_view kClassName = "com.tamrel.privacy.ConsentScreen";

// The listener is captured by shared pointer, so it lives until the posted call has run. The
// response is moved along because the caller is long finished by then.
void Deliver(const std::shared_ptr<JavaObject>& listener, std::string responseJson) {
  JavaThread::Post([listener, json = std::move(responseJson)] {
    const JavaValue argument = json;
    listener->Invoke("ConsentUpdated", JavaArgs(&argument, 1));
  });
}

// Without a running runtime, or in batch mode, nobody could answer a dialog, so the device profile
// is asked instead.
bool HasWindow() {
  const Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
  return runtime != nullptr && !runtime->options().batchMode;
}

// The form in a window. The modal keeps itself alive through the overlay until it is answered.
void ShowModal(const std::shared_ptr<const ConsentForm>& form, const std::shared_ptr<JavaObject>& listener) {
  // Read before the pause below; afterwards it would be 0 and the game would stay stopped once the
  // form is answered.
  const float timeScale = Engine::Time::timeScale();
  if (form->pauseEngine) Engine::Time::SetTimeScale(0.0f);
  // The callback has to name the dialog that Open has yet to return, so both share this holder,
  // which is filled after the callback has been made.
  auto holder = std::make_shared<std::shared_ptr<Engine::Render::ModalDialog>>();
  *holder = Engine::Render::ModalDialog::Open(
      form->Describe(), [form, listener, holder, timeScale](const Engine::Render::ModalChoice& choice) {
        // Restored only if this form paused the engine, so a time scale changed meanwhile is left
        // alone otherwise.
        if (form->pauseEngine) Engine::Time::SetTimeScale(timeScale);
        Engine::Milestones::Write("consent", "screen confirmed in the window");
        Deliver(listener, form->ResponseForToggles(choice.toggles));
        // Comes last, since giving up the dialog may also end the life of this callback and its
        // captures.
        holder->reset();
      });
}

// The headless path leaves the time scale alone, whatever the form's pauseEngine says. If the
// profile says wait, the listener is not called at all.
void Answer(const std::shared_ptr<const ConsentForm>& form, const std::shared_ptr<JavaObject>& listener) {
  const auto profile = DeviceProfile::Current();
  auto response = form->ResponseForProfile(*profile);
  if (!response) {
    Engine::Milestones::Write("consent", "screen waits for a person (device profile answer: wait)");
    return;
  }
  // The response is already fixed here, so replacing the device profile during the delay does not
  // change it.
  AfterRealtime(profile->consentScreen.delaySeconds,
                [listener, json = std::move(*response)]() mutable { Deliver(listener, std::move(json)); });
}

// Holds no state of its own: the form and the listener travel in the closures, so overlapping
// requests do not overwrite each other's data.
class ConsentScreenObject final : public JavaObject {
 public:
  ConsentScreenObject() : JavaObject(std::string(kClassName)) {
    Define("requestDisplay", [](JavaArgs args) -> JavaValue {
      // Parsed before anything is dispatched, so a malformed request throws straight back at the
      // caller and not later in the main thread's queue.
      auto form = std::make_shared<const ConsentForm>(ConsentForm::Parse(Arg<std::string>(args, 0)));
      const auto listener = Arg<std::shared_ptr<JavaObject>>(args, 1);
      if (!listener) throw AndroidJavaException("java.lang.NullPointerException", "requestDisplay without a listener");
      // The choice between window and profile is made when the main thread runs this, not at the
      // time of the call.
      Engine::MainThreadQueue::Dispatch([form, listener] {
        if (HasWindow()) {
          ShowModal(form, listener);
        } else {
          Answer(form, listener);
        }
      });
      // Carries no result; the answer arrives only through the listener.
      return {};
    });
  }
};

}  // namespace

// Each "getInstance" call makes a new object, unlike a Java singleton. That makes no difference to
// callers, as the object keeps nothing between calls.
void RegisterConsentScreenClass(const std::function<void(JavaClassDefinition)>& add) {
  JavaClassDefinition screen{std::string(kClassName)};
  screen.staticMethods["getInstance"] = [](JavaArgs) -> JavaValue {
    return std::shared_ptr<JavaObject>(std::make_shared<ConsentScreenObject>());
  };
  add(std::move(screen));
}

}  // namespace Android
