// Analytics and crash-report stand-ins of the Java side, with their consent gates.
#include "android/AnalyticsClasses.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "android/Bundle.h"
#include "engine/runtime/Runtime.h"
#include "sdks/SdkCallLog.h"

namespace Android {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kAnalyticsLog = "analytics";
constexpr std::string_view kCrashLog = "crash-reports";
// Log lines kept for the next crash report, newest last.
constexpr std::size_t kCrashLogLines = 64;

// Takes the arguments by value, so a caller can pass a copy and go on using its own object, or
// move one it no longer needs.
void Record(std::string_view sdk, std::string_view call, Json args = Json::object()) {
  Engine::SdkCallLog::Current()->Append(sdk, call, std::move(args));
}

// Accepts exactly 32 lowercase hexadecimal digits. An uppercase digit or a stray trailing
// character fails the check, and a new identifier is made.
bool IsInstanceId(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The installation's identifier: read from the persistent folder, or made and kept there.
std::string LoadOrCreateInstanceId(const std::string& folder) {
  const std::filesystem::path file = std::filesystem::path(folder) / kAnalyticsInstanceIdFile;
  {
    // The inner scope closes the input stream before the same file is opened again for writing
    // below.
    std::ifstream in(file);
    std::string stored;
    if (in && std::getline(in, stored) && IsInstanceId(stored)) return stored;
  }
  std::random_device random;
  std::ostringstream id;
  // Four draws of eight digits give the 32 characters IsInstanceId expects. The zero padding
  // matters: a draw of 0x1a2b becomes "00001a2b", while four digits would make the stored text too
  // short to be accepted on the next start.
  for (int i = 0; i < 4; ++i) {
    // Eight digits and the terminating null.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    id << part;
  }
  std::error_code error;
  // Errors are collected instead of thrown. If the file cannot be written, the identifier is still
  // returned for this run, but the next run makes another.
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream(file, std::ios::trunc) << id.str() << '\n';
  return id.str();
}

// The object getInstance() returns: the listener and the instance identifier.
class AnalyticsInstance final : public JavaObject {
 public:
  explicit AnalyticsInstance(std::string folder) : JavaObject(std::string(kAnalyticsClass)), folder_(std::move(folder)) {
    Define("setEngineProxyListener", [this](JavaArgs args) -> JavaValue {
      // A null or missing argument removes the listener.
      listener_ = args.empty() || std::holds_alternative<std::monostate>(args[0]) ? nullptr : Arg<std::shared_ptr<JavaObject>>(args, 0);
      Record(kAnalyticsLog, "setEngineProxyListener", {{"listener", listener_ ? Json(listener_->ClassName()) : Json(nullptr)}});
      return {};
    });
    Define("getAppInstanceId", [this](JavaArgs) -> JavaValue {
      Record(kAnalyticsLog, "getAppInstanceId");
      // Read or created at the first request and then kept in memory, so the file is used once per
      // instance.
      if (instanceId_.empty()) instanceId_ = LoadOrCreateInstanceId(folder_);
      // The answer comes later, on the Java side's thread, to the listener of the moment.
      if (auto listener = listener_) {
        // Captures listener and identifier by value, so replacing the listener before the answer
        // runs does not redirect it. With no listener set, nothing is posted and the request gets
        // no answer.
        JavaThread::Post([listener, id = instanceId_] {
          const JavaValue argument = id;
          listener->Invoke("AppInstanceIdReceived", JavaArgs(&argument, 1));
        });
      }
      return {};
    });
  }

 private:
  std::string folder_;
  std::shared_ptr<JavaObject> listener_;
  std::string instanceId_;
};

// The analytics SDK of the running engine.
class AnalyticsSide final : public Engine::RuntimeSubsystem {
 public:
  explicit AnalyticsSide(Engine::Runtime& runtime) : folder_(runtime.application().persistentDataPath) {}

  static AnalyticsSide& Current() { return Engine::Runtime::Current().Subsystem<AnalyticsSide>(); }

  std::shared_ptr<JavaObject> Instance() {
    // Created once, so each getInstance call returns the same object and a listener set through
    // one result is seen through another.
    if (!instance_) instance_ = std::make_shared<AnalyticsInstance>(folder_);
    return instance_;
  }

  // The call is recorded whatever the consent. A separate "send" record follows only when the
  // event passes the consent gate.
  void LogEvent(const std::string& name, const std::shared_ptr<Bundle>& bundle) {
    Json event{{"name", name}};
    if (bundle) {
      event["parameters"] = bundle->ValuesJson();
      event["types"] = bundle->TypesJson();
    }
    Record(kAnalyticsLog, "logEvent", event);
    // Comparing an empty optional with false or true gives false in both cases, so an undecided
    // consent reaches the last branch and the event waits. A plain !consent_ would mix up
    // undecided with denied.
    if (consent_ == false) return;
    if (consent_ == true) {
      Send(std::move(event));
    } else {
      waiting_.push_back(std::move(event));
    }
  }

  // Settles the waiting events: granted sends them in the order they were logged, denied discards
  // them. After a denial, a later grant therefore starts with new events only.
  void SetConsent(bool granted) {
    Record(kAnalyticsLog, "setConsent", {{"granted", granted}});
    consent_ = granted;
    // The queue is emptied before the check, so it is cleared on both outcomes.
    auto waiting = std::exchange(waiting_, {});
    if (!granted) return;
    for (auto& event : waiting) Send(std::move(event));
  }

  void SetUserId(const JavaValue& id) {
    Record(kAnalyticsLog, "setUserId", {{"id", ToJson(id)}});
    userId_ = ToJson(id);
  }

  void SetUserProperty(const std::string& name, const JavaValue& value) {
    Record(kAnalyticsLog, "setUserProperty", {{"name", name}, {"value", ToJson(value)}});
    // A null value is stored under the name and does not remove the entry.
    userProperties_[name] = ToJson(value);
  }

 private:
  // Adds the user's identity and properties when sending, not when logging. An event that waited
  // for consent carries the user set last before it was sent, even if none was set when it was
  // logged.
  void Send(Json event) const {
    event["userId"] = userId_;
    event["userProperties"] = userProperties_;
    Record(kAnalyticsLog, "send", std::move(event));
  }

  std::string folder_;
  std::shared_ptr<JavaObject> instance_;
  // Empty until the first SetConsent, then granted or denied.
  std::optional<bool> consent_;
  // Grows only while consent_ is empty.
  std::vector<Json> waiting_;
  Json userId_ = nullptr;
  Json userProperties_ = Json::object();
};

// The crash-report SDK of the running engine.
class CrashReportsSide final : public Engine::RuntimeSubsystem {
 public:
  explicit CrashReportsSide(Engine::Runtime&) {}

  static CrashReportsSide& Current() { return Engine::Runtime::Current().Subsystem<CrashReportsSide>(); }

  void SetCustomKey(const std::string& key, const JavaValue& value) {
    Record(kCrashLog, "setCustomKey", {{"key", key}, {"value", ToJson(value)}});
    keys_[key] = ToJson(value);
  }

  void LogMessage(const std::string& message) {
    Record(kCrashLog, "logMessage", {{"message", message}});
    // Lines are not cleared by a report, so two errors in a row both carry them.
    lines_.push_back(message);
    // At most one line is added per call, so removing one keeps the limit: the 65th message pushes
    // out the first.
    if (lines_.size() > kCrashLogLines) lines_.erase(lines_.begin());
  }

  void SetUserId(const JavaValue& id) {
    Record(kCrashLog, "setUserId", {{"id", ToJson(id)}});
    userId_ = ToJson(id);
  }

  void LogException(const JavaValue& error) {
    Record(kCrashLog, "logException", {{"exception", ToJson(error)}});
    // Keys, log lines and user are copied at the time of the error. Unlike a waiting analytics
    // event, a waiting report does not pick up values set later.
    Json report{{"exception", ToJson(error)}, {"keys", keys_}, {"logs", lines_}, {"userId", userId_}};
    // Same three states as the analytics consent: off drops the report, on sends it, undecided
    // keeps it.
    if (enabled_ == false) return;
    if (enabled_ == true) {
      Record(kCrashLog, "send", std::move(report));
    } else {
      waiting_.push_back(std::move(report));
    }
  }

  void SetCollectionEnabled(bool enabled) {
    Record(kCrashLog, "setCrashlyticsCollectionEnabled", {{"enabled", enabled}});
    enabled_ = enabled;
    // Enabling sends the kept reports, disabling discards them; the queue is empty afterwards
    // either way.
    auto waiting = std::exchange(waiting_, {});
    if (!enabled) return;
    for (auto& report : waiting) Record(kCrashLog, "send", std::move(report));
  }

 private:
  Json keys_ = Json::object();
  std::vector<std::string> lines_;
  Json userId_ = nullptr;
  std::optional<bool> enabled_;
  std::vector<Json> waiting_;
};

// A text argument that may be null.
JavaValue TextOrNull(JavaArgs args, std::size_t index) {
  // Only an explicit null is let through as null. A missing argument goes on to Arg, as does one
  // that is not text.
  if (index < args.size() && std::holds_alternative<std::monostate>(args[index])) return {};
  return Arg<std::string>(args, index);
}

// A custom key's value: text, integer, float or flag.
JavaValue KeyValue(JavaArgs args, std::size_t index) {
  if (index >= args.size()) throw AndroidJavaException("java.lang.IllegalArgumentException", "setCustomKey needs a value");
  const JavaValue& value = args[index];
  // Null is refused here too, so a custom key cannot be cleared by passing null.
  const bool supported = std::holds_alternative<std::string>(value) || std::holds_alternative<std::int32_t>(value) ||
                         std::holds_alternative<std::int64_t>(value) || std::holds_alternative<float>(value) ||
                         std::holds_alternative<double>(value) || std::holds_alternative<bool>(value);
  if (!supported) throw AndroidJavaException("java.lang.IllegalArgumentException", "setCustomKey takes text, a number or a flag");
  return value;
}

}  // namespace

void RegisterAnalyticsClasses(const std::function<void(JavaClassDefinition)>& add) {
  // logEvent accepts only this Bundle class, so it is registered along with the analytics class.
  RegisterBundleClass(add);

  JavaClassDefinition analytics{std::string(kAnalyticsClass)};
  // The subsystem is looked up at each call, so the registered methods hold no reference to a
  // particular engine run.
  analytics.staticMethods["getInstance"] = [](JavaArgs) -> JavaValue { return AnalyticsSide::Current().Instance(); };
  analytics.staticMethods["logEvent"] = [](JavaArgs args) -> JavaValue {
    std::shared_ptr<Bundle> bundle;
    // A null second argument counts as an event without parameters, the same as the one-argument
    // form.
    if (args.size() > 1 && !std::holds_alternative<std::monostate>(args[1])) {
      bundle = std::dynamic_pointer_cast<Bundle>(Arg<std::shared_ptr<JavaObject>>(args, 1));
      // Any other Java object is refused before the event is recorded.
      if (!bundle) throw AndroidJavaException("java.lang.IllegalArgumentException", "logEvent takes an android.os.Bundle");
    }
    AnalyticsSide::Current().LogEvent(Arg<std::string>(args, 0), bundle);
    return {};
  };
  analytics.staticMethods["setConsent"] = [](JavaArgs args) -> JavaValue {
    AnalyticsSide::Current().SetConsent(Arg<bool>(args, 0));
    return {};
  };
  analytics.staticMethods["setUserId"] = [](JavaArgs args) -> JavaValue {
    AnalyticsSide::Current().SetUserId(TextOrNull(args, 0));
    return {};
  };
  analytics.staticMethods["setUserProperty"] = [](JavaArgs args) -> JavaValue {
    AnalyticsSide::Current().SetUserProperty(Arg<std::string>(args, 0), TextOrNull(args, 1));
    return {};
  };
  add(std::move(analytics));

  JavaClassDefinition crash{std::string(kCrashReportsClass)};
  crash.staticMethods["setCustomKey"] = [](JavaArgs args) -> JavaValue {
    // KeyValue checks the type before the call, so an unsupported value throws without leaving a
    // record.
    CrashReportsSide::Current().SetCustomKey(Arg<std::string>(args, 0), KeyValue(args, 1));
    return {};
  };
  crash.staticMethods["logMessage"] = [](JavaArgs args) -> JavaValue {
    CrashReportsSide::Current().LogMessage(Arg<std::string>(args, 0));
    return {};
  };
  crash.staticMethods["setUserId"] = [](JavaArgs args) -> JavaValue {
    CrashReportsSide::Current().SetUserId(TextOrNull(args, 0));
    return {};
  };
  crash.staticMethods["logException"] = [](JavaArgs args) -> JavaValue {
    CrashReportsSide::Current().LogException(TextOrNull(args, 0));
    return {};
  };
  crash.staticMethods["setCrashlyticsCollectionEnabled"] = [](JavaArgs args) -> JavaValue {
    CrashReportsSide::Current().SetCollectionEnabled(Arg<bool>(args, 0));
    return {};
  };
  add(std::move(crash));
}

}  // namespace Android
