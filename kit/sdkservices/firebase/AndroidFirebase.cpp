// Analytics through the Java bridge: the listener for the instance identifier, bundles of
// event parameters, events sent once, and the consent handed over after the core started.
#include "kit/sdkservices/firebase/AndroidFirebase.h"

#include <type_traits>

#include "engine/log/Milestones.h"
#include "engine/store/PrefsStore.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"

namespace Tamrel::Firebase::Android {
namespace {

using ::Android::AndroidJavaObject;

// Receives the analytics instance identifier on the Java side's thread.
class EngineProxyListener final : public ::Android::AndroidJavaProxy {
 public:
  // Only a weak reference is kept, so a proxy that the Java side still holds cannot keep the
  // identifier cell alive after AndroidFirebase is destroyed.
  explicit EngineProxyListener(std::weak_ptr<AndroidFirebase::InstanceIdCell> cell)
      : AndroidJavaProxy(std::string(AndroidFirebase::ListenerInterface)), cell_(std::move(cell)) {}

  ::Android::JavaValue Invoke(const std::string& methodName, ::Android::JavaArgs args) override {
    // Any other method name goes to the base proxy, so this class answers for one callback only.
    if (methodName != "AppInstanceIdReceived") return AndroidJavaProxy::Invoke(methodName, args);
    std::string id;
    // A missing or null argument leaves id empty, and that empty text then replaces an identifier
    // stored earlier.
    if (!args.empty() && !std::holds_alternative<std::monostate>(args[0])) id = ::Android::Arg<std::string>(args, 0);
    // Nothing to store into once the analytics service is gone.
    if (const auto cell = cell_.lock()) {
      // The locked shared pointer keeps the cell, and with it the mutex, alive until the write is
      // done, even if the service goes away meanwhile.
      std::lock_guard lock(cell->mutex);
      cell->id = std::move(id);
    }
    return {};
  }

 private:
  std::weak_ptr<AndroidFirebase::InstanceIdCell> cell_;
};

// Picks the Bundle setter from the type the variant holds, so an std::int32_t 5 goes through
// putInt and an std::int64_t 5 through putLong. The type reaches Java unchanged, with no widening
// or conversion to text.
void PutParameter(const AndroidJavaObject& bundle, const std::string& key, const ParameterValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          // An absent value still puts its key into the bundle, with a null text, which differs
          // from leaving the parameter out.
          bundle.Call("putString", key, nullptr);
        } else if constexpr (std::is_same_v<T, std::string>) {
          bundle.Call("putString", key, v);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          bundle.Call("putInt", key, static_cast<int>(v));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          bundle.Call("putLong", key, static_cast<long long>(v));
        } else if constexpr (std::is_same_v<T, float>) {
          bundle.Call("putFloat", key, v);
        } else if constexpr (std::is_same_v<T, double>) {
          bundle.Call("putDouble", key, v);
        } else if constexpr (std::is_same_v<T, bool>) {
          bundle.Call("putBoolean", key, v);
        }
        // Unsigned integers have no Bundle form here and are left out.
      },
      value);
}

}  // namespace

// Turns "level_up" into "event_level_up_tracked". The result is a stored preference key: with
// another format, events already sent on an installation would count as unsent and go out again.
std::string AndroidFirebase::TrackedKey(std::string_view eventName) { return "event_" + std::string(eventName) + "_tracked"; }

// The cell exists from construction on, so AppInstanceId can be called before Initialize and gives
// an empty text until an identifier arrives.
AndroidFirebase::AndroidFirebase() : appInstanceId_(std::make_shared<InstanceIdCell>()) {}

AndroidFirebase::~AndroidFirebase() {
  // The handler captures this, so it must not stay subscribed to the core's static event once the
  // object is gone.
  if (coreStarted_) Core::InitializationSucceeded -= *coreStarted_;
}

const ::Android::AndroidJavaClass& AndroidFirebase::FirebaseAnalyticsJavaClass() {
  // Resolved on first use, which lets the static calls below work without a prior Initialize.
  if (!javaClass_) javaClass_.emplace(FirebaseAnalyticsJavaClassName);
  return *javaClass_;
}

void AndroidFirebase::Initialize() {
  // A repeated call must not register a second listener or start a second consent follower.
  if (isInitialized_) return;
  instance_ = FirebaseAnalyticsJavaClass().CallStatic<AndroidJavaObject>("getInstance");
  listener_ = std::make_shared<EngineProxyListener>(appInstanceId_);
  // The listener is set before the identifier is requested, because the answer goes to the
  // listener registered at the time of the request.
  instance_.Call("setEngineProxyListener", listener_);
  instance_.Call("getAppInstanceId");
  // The consent service comes from the core, so consent is applied now if the core is up and
  // otherwise waits for its start. The check on coreStarted_ keeps a second handler from being
  // added.
  if (Core::IsInitialized()) {
    ApplyConsent();
  } else if (!coreStarted_) {
    coreStarted_ = Core::InitializationSucceeded += [this] {
      // Unsubscribes itself on the first run, so consent is applied once per Initialize.
      Core::InitializationSucceeded -= *coreStarted_;
      coreStarted_.reset();
      ApplyConsent();
    };
  }
  isInitialized_ = true;
}

void AndroidFirebase::Deinitialize() {
  // Drops a start handler that has not run yet; otherwise a later core start would begin following
  // consent on a deinitialized object.
  if (coreStarted_) {
    Core::InitializationSucceeded -= *coreStarted_;
    coreStarted_.reset();
  }
  consent_.Stop();
  instance_.Dispose();
  listener_.reset();
  // Allows Initialize to run again. The cached Java class and the last identifier are kept.
  isInitialized_ = false;
}

void AndroidFirebase::ApplyConsent() {
  auto* consentService = Core::GetService<Privacy::IConsentService>();
  // Without the service no follower starts and setConsent is not called from here.
  if (consentService == nullptr) {
    Log::Warning("AndroidFirebase :: ApplyConsent :: no consent service; analytics collection stays off");
    return;
  }
  // The callback uses this, so Deinitialize stops the follower before releasing the rest.
  consent_.Start(consentService, [this](bool granted) {
    FirebaseAnalyticsJavaClass().CallStatic("setConsent", granted);
    ::Engine::Milestones::Write("analytics", granted ? "consent granted: collection on" : "consent denied: collection off");
  });
}

// Checks neither initialization nor consent here; the Java side decides whether an event is sent,
// held back or dropped.
void AndroidFirebase::LogEvent(std::string_view eventName) {
  FirebaseAnalyticsJavaClass().CallStatic("logEvent", std::string(eventName));
  ::Engine::Milestones::Write("analytics", "event " + std::string(eventName));
}

void AndroidFirebase::LogEvent(std::string_view eventName, const EventParameters& parameters) {
  const AndroidJavaObject bundle("android.os.Bundle");
  for (const auto& [key, value] : parameters) PutParameter(bundle, key, value);
  FirebaseAnalyticsJavaClass().CallStatic("logEvent", std::string(eventName), bundle);
  ::Engine::Milestones::Write("analytics", "event " + std::string(eventName) + " (" + std::to_string(parameters.size()) + " parameters)");
}

void AndroidFirebase::LogEventOnce(std::string_view eventName) {
  const std::string key = TrackedKey(eventName);
  // The flag defaults to 0, so an event that was never recorded passes, and any other stored value
  // ends the call.
  if (::Engine::PlayerPrefs::GetInt(key, 0) != 0) return;
  ::Engine::PlayerPrefs::SetInt(key, 1);
  // Committed at once: an event counted as sent must stay counted if the run ends abruptly.
  ::Engine::PlayerPrefs::Save();
  LogEvent(eventName);
}

// Goes straight to Java without telling the follower, so a value the follower reports later
// replaces this one.
void AndroidFirebase::SetConsent(bool hasConsent) { FirebaseAnalyticsJavaClass().CallStatic("setConsent", hasConsent); }

void AndroidFirebase::SetUserId(std::string_view userID) {
  FirebaseAnalyticsJavaClass().CallStatic("setUserId", std::string(userID));
}

void AndroidFirebase::SetUserPropertyString(std::string_view name, std::string_view propertyString) {
  FirebaseAnalyticsJavaClass().CallStatic("setUserProperty", std::string(name), std::string(propertyString));
}

std::string AndroidFirebase::AppInstanceId() const {
  // The listener may be writing on the Java side's thread, so the text is copied while the lock is
  // held.
  std::lock_guard lock(appInstanceId_->mutex);
  return appInstanceId_->id;
}

// Shares the cell with the listener: whichever writes last wins, so a Java answer that arrives
// later replaces the value set here.
void AndroidFirebase::SetAppInstanceId(std::string appInstanceId) {
  std::lock_guard lock(appInstanceId_->mutex);
  appInstanceId_->id = std::move(appInstanceId);
}

}  // namespace Tamrel::Firebase::Android
