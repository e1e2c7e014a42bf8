// The social SDK stand-in: its settings, the events waiting for automatic logging, and the
// call log lines of every call.
#include "sdks/SocialSdk.h"

#include "engine/async/MainThreadQueue.h"
#include "engine/log/Debug.h"
#include "sdks/SdkCallLog.h"

namespace Engine {

// Turns each call into a call log line and decides separately whether an event is also sent.
// ActivateApp, LogAppEvent and LogPurchase hand their events to Offer, which sends, holds or drops
// them according to the init phase and the automatic logging setting. Flush releases held events
// once both allow it, and is called from the init completion and from the setter. The state sits
// behind a shared_ptr so that the posted completion can hold it weakly and do nothing once its
// owner is gone.
struct SocialSdk::State {
  enum class Phase { Idle, Initializing, Initialized };
  Phase phase = Phase::Idle;
  InitOptions options;
  // Unset differs from false: unset keeps events waiting for a decision, false drops them.
  std::optional<bool> autoLogAppEvents;
  std::optional<bool> advertiserTracking;
  nlohmann::ordered_json dataProcessingOptions;  // null until set
  std::vector<nlohmann::ordered_json> waiting;   // events not sent yet

  void Log(std::string_view call, nlohmann::ordered_json args = nlohmann::ordered_json::object()) const {
    SdkCallLog::Current()->Append(LogName, call, std::move(args));
  }

  bool MaySend() const { return phase == Phase::Initialized && autoLogAppEvents.value_or(false); }

  // Consent values are stamped when the event is sent, not when it was offered: an event logged
  // before SetAdvertiserTrackingEnabled(true) but flushed after it carries true. A setting never
  // made is written as null.
  void Send(nlohmann::ordered_json event) const {
    event["advertiserTracking"] = advertiserTracking ? nlohmann::ordered_json(*advertiserTracking) : nullptr;
    event["dataProcessingOptions"] = dataProcessingOptions;
    Log("send", std::move(event));
  }

  // With logging enabled but init still running, the event waits; with logging disabled it is
  // discarded, whatever the phase.
  void Offer(nlohmann::ordered_json event) {
    if (MaySend()) {
      Send(std::move(event));
    } else if (!autoLogAppEvents.has_value() || *autoLogAppEvents) {
      waiting.push_back(std::move(event));
    }
  }

  void Flush() {
    if (!MaySend()) return;
    // The member is emptied before the loop, so a second Flush cannot send the same events again;
    // they leave in the order they were offered.
    for (auto& event : std::exchange(waiting, {})) Send(std::move(event));
  }
};

SocialSdk::SocialSdk() : state_(std::make_shared<State>()) {}
SocialSdk::~SocialSdk() = default;

void SocialSdk::Init(InitOptions options) {
  // Built before options is moved into the state below. The client token is reduced to whether it
  // is set.
  nlohmann::ordered_json args{{"appId", options.appId},
                              {"clientTokenSet", !options.clientToken.empty()},
                              {"cookie", options.cookie},
                              {"logging", options.logging},
                              {"status", options.status},
                              {"xfbml", options.xfbml},
                              {"frictionlessRequests", options.frictionlessRequests},
                              {"authResponse", options.authResponse ? nlohmann::ordered_json(*options.authResponse) : nullptr},
                              {"javascriptSdkLocale", options.javascriptSdkLocale}};
  state_->Log("init", std::move(args));
  if (state_->phase != State::Phase::Idle) {
    Debug::LogWarning("Social SDK: init called again; ignored");
    return;
  }
  if (options.appId.empty()) Debug::LogWarning("Social SDK: init without an application id");
  state_->phase = State::Phase::Initializing;
  state_->options = std::move(options);
  auto complete = [weak = std::weak_ptr<State>(state_)] {
    const auto state = weak.lock();
    if (!state || state->phase != State::Phase::Initializing) return;
    state->phase = State::Phase::Initialized;
    state->Log("initComplete");
    // Runs after the phase change and before the flush, so consent settings made in the handler
    // still apply to the waiting events.
    if (state->options.onInitComplete) state->options.onInitComplete();
    state->Flush();
  };
  // Completes in a later frame; without a running engine there are no frames, so at once.
  if (const auto queue = MainThreadQueue::Current()) {
    queue->Post(std::move(complete));
  } else {
    // The handler runs inside Init on this path, so phase and options must already be stored.
    complete();
  }
}

bool SocialSdk::IsInitialized() const { return state_->phase == State::Phase::Initialized; }
bool SocialSdk::IsLoggedIn() const { return false; }

void SocialSdk::SetAutoLogAppEventsEnabled(bool enabled) {
  state_->Log("setAutoLogAppEventsEnabled", {{"enabled", enabled}});
  state_->autoLogAppEvents = enabled;
  if (enabled) {
    state_->Flush();
  } else {
    state_->waiting.clear();
  }
}

void SocialSdk::SetAdvertiserTrackingEnabled(bool enabled) {
  state_->Log("setAdvertiserTrackingEnabled", {{"enabled", enabled}});
  state_->advertiserTracking = enabled;
}

void SocialSdk::SetDataProcessingOptions(std::vector<std::string> options, int country, int state) {
  nlohmann::ordered_json list = options;
  state_->Log("setDataProcessingOptions", {{"options", list}, {"country", country}, {"state", state}});
  state_->dataProcessingOptions = {{"options", std::move(list)}, {"country", country}, {"state", state}};
}

void SocialSdk::ActivateApp() {
  state_->Log("activateApp");
  state_->Offer({{"event", "fb_mobile_activate_app"}});
}

void SocialSdk::LogAppEvent(std::string_view name, std::optional<float> valueToSum, const SdkParameters& parameters) {
  nlohmann::ordered_json event{{"event", std::string(name)},
                               {"valueToSum", valueToSum ? ToJson(SdkValue(*valueToSum)) : nullptr},
                               {"parameters", ToJson(parameters)}};
  state_->Log("logAppEvent", event);
  state_->Offer(std::move(event));
}

void SocialSdk::LogPurchase(double amount, std::string_view currency, const SdkParameters& parameters) {
  nlohmann::ordered_json purchase{{"amount", ToJson(SdkValue(amount))},
                                  {"currency", std::string(currency)},
                                  {"parameters", ToJson(parameters)}};
  state_->Log("logPurchase", purchase);
  // Added after logging, so the "send" line names the event while the "logPurchase" line does not.
  purchase["event"] = "fb_mobile_purchase";
  state_->Offer(std::move(purchase));
}

}  // namespace Engine
