// The native utility, intents, activity starts and the main thread's uncaught-exception handler
// of the emulated device.
#include "android/SystemToolClasses.h"

#include <unicode/locid.h>

#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "device/DeviceProfile.h"
#include "engine/log/Debug.h"
#include "sdks/SdkCallLog.h"

namespace Android {
namespace {

// Entry point for the calls logged in this file; the ordered JSON type keeps the arguments in the
// order they are written at the call.
void Record(std::string_view call, nlohmann::ordered_json args) {
  Engine::SdkCallLog::Current()->Append(kAndroidSystemLog, call, std::move(args));
}

// The device's country as java.util.Locale#getISO3Country gives it: empty for a locale without
// a country or with an unknown one.
std::string Iso3Country() {
  const std::string country = DeviceProfile::Current()->locale.country;
  if (country.empty()) return {};
  // The language is left empty because only the country matters for the lookup: "GB" gives "GBR"
  // and "DE" gives "DEU".
  const icu::Locale locale("", country.c_str());
  const char* iso3 = locale.getISO3Country();
  return iso3 ? std::string(iso3) : std::string();
}

class NativeUtility final : public JavaObject {
 public:
  NativeUtility() : JavaObject(std::string(kNativeUtilityClass)) {
    // The country is worked out at each call, so the answer follows the device profile that is
    // current at that moment.
    Define("getISOCountry", [](JavaArgs) -> JavaValue { return Iso3Country(); });
  }
};

class Intent final : public JavaObject {
 public:
  explicit Intent(std::string action) : JavaObject(std::string(kIntentClass)), action_(std::move(action)) {
    Define("getAction", [this](JavaArgs) -> JavaValue {
      // An empty `action_` stands for no action and reads back as null, so a script cannot tell an
      // intent with an empty action from one without any.
      if (action_.empty()) return {};
      return action_;
    });
    Define("setAction", [this](JavaArgs args) -> JavaValue {
      // No argument and a Java null both clear the action; they are tested first so that only a
      // real value is read as a string.
      action_ = args.empty() || std::holds_alternative<std::monostate>(args[0]) ? std::string() : Arg<std::string>(args, 0);
      return {};
    });
  }
  const std::string& action() const { return action_; }

 private:
  std::string action_;
};

// The current activity: startActivity here, everything else by the activity it extends.
class StartingActivity final : public JavaObject {
 public:
  // Wraps the activity the player class had before. Only startActivity is defined on the wrapper,
  // and Invoke sends the other names to `base_`.
  explicit StartingActivity(std::shared_ptr<JavaObject> base) : JavaObject("android.app.Activity"), base_(std::move(base)) {
    Define("startActivity", [](JavaArgs args) -> JavaValue {
      const auto intent = std::dynamic_pointer_cast<Intent>(Arg<std::shared_ptr<JavaObject>>(args, 0));
      // Thrown before Record, so a start without a usable intent leaves no entry in the call log.
      if (!intent) throw AndroidJavaException("java.lang.NullPointerException", "startActivity needs an intent");
      Record("startActivity", {{"action", intent->action()}});
      return {};
    });
  }

  JavaValue Invoke(std::string_view method, JavaArgs args) override {
    // startActivity is answered here even if the base has a method of that name. Without a base,
    // other names go to this object's own table, which handles names it does not know.
    if (method == "startActivity" || !base_) return JavaObject::Invoke(method, args);
    return base_->Invoke(method, args);
  }

 private:
  std::shared_ptr<JavaObject> base_;
};

// One C++ type serves the registered exception classes; the Java class name is passed in and comes
// back through ClassName. The uncaught-exception handler recognises exceptions by this type.
class Throwable final : public JavaObject {
 public:
  Throwable(std::string className, std::string message) : JavaObject(std::move(className)), message_(std::move(message)) {
    Define("getMessage", [this](JavaArgs) -> JavaValue { return message_; });
    Define("toString", [this](JavaArgs) -> JavaValue { return Describe(); });
  }
  // Follows Java's form: "java.lang.RuntimeException: boom" with a message, and the bare class
  // name without one.
  std::string Describe() const { return message_.empty() ? ClassName() : ClassName() + ": " + message_; }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The handler the main thread starts with: it reports the exception and lets the run go on.
class UncaughtExceptionHandler final : public JavaObject {
 public:
  UncaughtExceptionHandler() : JavaObject("java.lang.Thread$UncaughtExceptionHandler") {
    Define("uncaughtException", [](JavaArgs args) -> JavaValue {
      const auto thread = Arg<std::shared_ptr<JavaObject>>(args, 0);
      const auto exception = std::dynamic_pointer_cast<Throwable>(Arg<std::shared_ptr<JavaObject>>(args, 1));
      // Checked before anything is logged, so a call without a throwable leaves neither a call log
      // entry nor an error line.
      if (!exception) throw AndroidJavaException("java.lang.NullPointerException", "uncaughtException needs a throwable");
      // The thread is asked through its Java method, so any object with getName will do. A null
      // thread, or a name that is not a string, is reported as "main".
      const JavaValue name = thread ? thread->Invoke("getName", {}) : JavaValue(std::string("main"));
      const auto* named = std::get_if<std::string>(&name);
      const std::string threadName = named ? *named : std::string("main");
      Record("uncaughtException", {{"thread", threadName}, {"exception", exception->ClassName()}, {"message", exception->message()}});
      Engine::Debug::LogError("Uncaught exception in thread \"" + threadName + "\": " + exception->Describe());
      return {};
    });
  }
};

class JavaThreadObject final : public JavaObject {
 public:
  // The name is fixed at construction, while the handler can be read and replaced, so a script can
  // keep the old handler, install its own and pass exceptions on.
  explicit JavaThreadObject(std::string name) : JavaObject("java.lang.Thread"), name_(std::move(name)) {
    Define("getName", [this](JavaArgs) -> JavaValue { return name_; });
    Define("getUncaughtExceptionHandler", [this](JavaArgs) -> JavaValue { return handler_; });
    Define("setUncaughtExceptionHandler", [this](JavaArgs args) -> JavaValue {
      // A missing argument is treated like null, and either one removes the handler; the getter
      // then returns a null object.
      handler_ = std::holds_alternative<std::monostate>(args.empty() ? JavaValue{} : args[0]) ? nullptr : Arg<std::shared_ptr<JavaObject>>(args, 0);
      return {};
    });
  }

 private:
  std::string name_;
  // Each thread object starts with its own default handler, so getUncaughtExceptionHandler has
  // something to return before a script sets one.
  std::shared_ptr<JavaObject> handler_ = std::make_shared<UncaughtExceptionHandler>();
};

class Looper final : public JavaObject {
 public:
  explicit Looper(std::shared_ptr<JavaObject> thread) : JavaObject(std::string(kLooperClass)), thread_(std::move(thread)) {
    Define("getThread", [this](JavaArgs) -> JavaValue { return thread_; });
  }

 private:
  std::shared_ptr<JavaObject> thread_;
};

}  // namespace

// `player` must not have been added yet: its currentActivity is changed in place at the end, and
// the caller adds it afterwards. The other classes are handed to `add` directly.
void RegisterSystemToolClasses(const std::function<void(JavaClassDefinition)>& add, JavaClassDefinition& player) {
  JavaClassDefinition utility{std::string(kNativeUtilityClass)};
  utility.staticMethods["instance"] = [](JavaArgs) -> JavaValue {
    // Made on the first call and shared from then on, like a Java singleton.
    static const std::shared_ptr<JavaObject> instance = std::make_shared<NativeUtility>();
    return instance;
  };
  add(std::move(utility));

  JavaClassDefinition intent{std::string(kIntentClass)};
  intent.construct = [](JavaArgs args) -> std::shared_ptr<JavaObject> {
    return std::make_shared<Intent>(args.empty() ? std::string() : Arg<std::string>(args, 0));
  };
  add(std::move(intent));

  JavaClassDefinition looper{std::string(kLooperClass)};
  looper.staticMethods["getMainLooper"] = [](JavaArgs) -> JavaValue {
    // Looper and thread are created once, so a handler set through one getMainLooper call is still
    // there on the next; a new thread object for each call would lose it.
    static const std::shared_ptr<JavaObject> main = std::make_shared<Looper>(std::make_shared<JavaThreadObject>("main"));
    return main;
  };
  add(std::move(looper));

  for (const char* name : {"java.lang.Exception", "java.lang.RuntimeException"}) {
    JavaClassDefinition exception{name};
    // The name is copied into the lambda as a string, so each definition keeps its own class name
    // after the loop has moved on.
    exception.construct = [className = std::string(name)](JavaArgs args) -> std::shared_ptr<JavaObject> {
      return std::make_shared<Throwable>(className, args.empty() ? std::string() : Arg<std::string>(args, 0));
    };
    add(std::move(exception));
  }

  // A player class without a currentActivity field is left as it is.
  if (auto current = player.staticFields.find("currentActivity"); current != player.staticFields.end()) {
    // The old getter is moved into the new lambda before the field is overwritten, so the wrapper
    // can still reach the original activity.
    current->second = [base = std::move(current->second)] {
      // The old getter runs once, on the first read of the field. Later reads return the same
      // wrapper, so scripts that keep or compare the activity see one object.
      static const std::shared_ptr<JavaObject> activity = [&base] {
        const JavaValue value = base();
        const auto* object = std::get_if<std::shared_ptr<JavaObject>>(&value);
        // If the old getter gave something other than an object, the wrapper has no base and still
        // answers startActivity.
        return std::make_shared<StartingActivity>(object ? *object : nullptr);
      }();
      return JavaValue(activity);
    };
  }
}

}  // namespace Android
