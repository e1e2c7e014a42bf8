// The remote-configuration wrapper: HTTP fetch, minimum interval, cache and listener calls.
#include "android/appservices/RemoteConfigWrapper.h"

#include <mutex>
#include <optional>

#include "android/appservices/RemoteConfigCache.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "net/HttpClient.h"

namespace Android {
namespace {

// Largest parameter map accepted from the server.
constexpr std::int64_t MaxBodyBytes = 1 << 20;

// Settings for the whole process, guarded by their own mutex. A wrapper copies them in Initialize,
// so a later Configure has no effect on it until it is initialized again.
struct SharedSettings {
  std::mutex mutex;
  RemoteConfigWrapper::Settings settings;
};

SharedSettings& Shared() {
  static SharedSettings shared;
  return shared;
}

// Wall-clock time rather than a steady clock, because the value is stored in the cache file and
// compared after a restart.
std::int64_t NowUnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// java.util.List of entries, a snapshot taken when it was asked for.
class EntryList final : public JavaObject {
 public:
  explicit EntryList(ParameterMap entries) : JavaObject("java.util.ArrayList"), entries_(std::move(entries)) {
    Define("size", [this](JavaArgs) -> JavaValue { return static_cast<std::int32_t>(entries_.size()); });
    Define("get", [this](JavaArgs args) -> JavaValue {
      const auto index = Arg<std::int32_t>(args, 0);
      // The sign is tested before the cast, which would turn -1 into a huge index.
      if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        throw AndroidJavaException("java.lang.IndexOutOfBoundsException", "Index: " + std::to_string(index));
      }
      const auto& [key, value] = entries_[static_cast<std::size_t>(index)];
      // The entry copies its key and value, so it stays valid after the list is gone.
      return std::shared_ptr<JavaObject>(std::make_shared<Entry>(key, value));
    });
  }

 private:
  class Entry final : public JavaObject {
   public:
    Entry(std::string key, std::string value)
        : JavaObject("com.tamrel.firebase.remoteconfig.ConfigEntry"), key_(std::move(key)), value_(std::move(value)) {
      Define("key", [this](JavaArgs) -> JavaValue { return key_; });
      Define("value", [this](JavaArgs) -> JavaValue { return value_; });
    }

   private:
    std::string key_;
    std::string value_;
  };

  ParameterMap entries_;
};

}  // namespace

// Held by shared pointer and apart from the wrapper, so that a transfer finishing late still has a
// valid state to write to. `mutex` guards the fields; Notify takes it as well, so it must not be
// called with the lock held.
struct RemoteConfigWrapper::State : std::enable_shared_from_this<State> {
  std::mutex mutex;
  std::shared_ptr<JavaObject> listener;
  bool initialized = false;
  std::int64_t minimumFetchIntervalSeconds = 0;
  Settings settings;
  std::optional<RemoteConfigCache> cache;
  ParameterMap active;
  std::optional<std::int64_t> activeFetchedAt;

  // Calls the listener on the Java-side thread.
  void Notify(const char* method) {
    std::shared_ptr<JavaObject> target;
    {
      const std::lock_guard lock(mutex);
      // The listener is copied under the lock and called without it, so it can call back into the
      // wrapper without a deadlock. The posted task keeps the copy alive even if the listener is
      // replaced in the meantime.
      target = listener;
    }
    if (!target) return;
    JavaThread::Post([target, name = std::string(method)] { target->Invoke(name, {}); });
  }

  // Ends a network fetch: a good answer replaces the active map, is cached and reported. A failed
  // one leaves the active map and its time alone, so the old parameters stay available.
  void Finish(const Engine::Net::HttpResponse& response) {
    // A canceled transfer is dropped without a log line or a listener call.
    if (response.error == Engine::Net::TransferError::Canceled) return;
    std::optional<ParameterMap> map;
    if (response.IsSuccess() && response.statusCode == 200) map = ParseParameterMap(response.body);
    if (!map) {
      Engine::Debug::LogWarning(Describe(response));
      Notify("FetchFailed");
      return;
    }
    {
      const std::lock_guard lock(mutex);
      active = *map;
      // The time is taken when the answer arrives, not when the request was sent, so the minimum
      // interval counts from here.
      activeFetchedAt = NowUnixSeconds();
      // A failed cache write is only logged: the new map is already active, so the fetch still
      // counts as a success. The address is stored with the map because Initialize compares it.
      if (cache && !cache->Store({active, *activeFetchedAt, settings.url})) {
        Engine::Debug::LogWarning("Remote config: the parameter cache could not be written; the next start fetches again.");
      }
    }
    Notify("FetchSucceeded");
  }

  static std::string Describe(const Engine::Net::HttpResponse& response) {
    // The tests go from the transport to the content, so the message names the first thing that
    // failed; the last line is reached only with status 200.
    if (response.error != Engine::Net::TransferError::None) return "Remote config fetch failed: " + response.errorMessage;
    if (response.statusCode != 200) return "Remote config fetch failed: status " + std::to_string(response.statusCode) + ".";
    return "Remote config fetch failed: the answer is not a flat JSON object of texts.";
  }
};

void RemoteConfigWrapper::Configure(Settings settings) {
  auto& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  shared.settings = std::move(settings);
}

RemoteConfigWrapper::Settings RemoteConfigWrapper::CurrentSettings() {
  auto& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  return shared.settings;
}

RemoteConfigWrapper::RemoteConfigWrapper()
    : JavaObject(ClassName), state_(std::make_shared<State>()), client_(std::make_unique<Engine::Net::HttpClient>()) {
  Define("setEngineProxyListener", [this](JavaArgs args) -> JavaValue {
    // A missing argument or a Java null removes the listener; Notify then does nothing.
    auto listener = std::holds_alternative<std::monostate>(args.empty() ? JavaValue{} : args[0])
                        ? std::shared_ptr<JavaObject>()
                        : Arg<std::shared_ptr<JavaObject>>(args, 0);
    const std::lock_guard lock(state_->mutex);
    state_->listener = std::move(listener);
    return {};
  });
  Define("initialize", [this](JavaArgs args) -> JavaValue {
    Initialize(Arg<std::int64_t>(args, 0));
    return {};
  });
  Define("fetch", [this](JavaArgs) -> JavaValue {
    Fetch();
    return {};
  });
  Define("getConfigEntries", [this](JavaArgs) -> JavaValue {
    const std::lock_guard lock(state_->mutex);
    // The list gets its own copy of the map, made under the lock, so a fetch that ends while a
    // script walks the list does not change it.
    return std::shared_ptr<JavaObject>(std::make_shared<EntryList>(state_->active));
  });
}

// Drops the client first, while `state_` and the base object still exist.
RemoteConfigWrapper::~RemoteConfigWrapper() { client_.reset(); }

void RemoteConfigWrapper::Initialize(std::int64_t minimumFetchIntervalSeconds) {
  if (minimumFetchIntervalSeconds < 0) {
    throw AndroidJavaException("java.lang.IllegalArgumentException", "negative minimum fetch interval");
  }
  {
    const std::lock_guard lock(state_->mutex);
    state_->minimumFetchIntervalSeconds = minimumFetchIntervalSeconds;
    // Takes the settings mutex while holding the state mutex. Other code must keep this order, or
    // two threads could block each other.
    state_->settings = CurrentSettings();
    state_->cache.reset();
    // Without a runtime or a data path there is no cache, and parameters then last only as long as
    // this wrapper.
    if (const auto* runtime = Engine::Runtime::TryCurrent(); runtime && !runtime->options().persistentDataPath.empty()) {
      state_->cache.emplace(std::filesystem::path(runtime->options().persistentDataPath) / RemoteConfigCache::FileName);
    }
    // The file is read only while no map is active, so a second call does not replace newer
    // parameters with stored ones. The stored fetch time comes along, so the minimum interval goes
    // on across a restart.
    if (!state_->activeFetchedAt && state_->cache) {
      if (auto cached = state_->cache->Load(); cached && cached->source == state_->settings.url) {
        state_->active = std::move(cached->entries);
        state_->activeFetchedAt = cached->fetchedAtUnixSeconds;
      }
    }
    state_->initialized = true;
  }
  // Outside the block above, because Notify locks the same mutex.
  state_->Notify("InitializeSucceeded");
}

// Decides under the lock and acts after it. A fresh map is reported as a success without a
// request, and the listener hears of a failure if the wrapper is not initialized or has no
// address.
void RemoteConfigWrapper::Fetch() {
  enum class Next { Fail, Cached, Network };
  Next next = Next::Fail;
  Engine::Net::HttpRequest request;
  {
    const std::lock_guard lock(state_->mutex);
    const std::int64_t now = NowUnixSeconds();
    // A clock set back makes the stored time lie in the future: fetch anew then.
    const bool fresh = state_->activeFetchedAt && now >= *state_->activeFetchedAt &&
                       now - *state_->activeFetchedAt < state_->minimumFetchIntervalSeconds;
    if (!state_->initialized) {
      Engine::Debug::LogWarning("Remote config fetch failed: the wrapper is not initialized.");
    } else if (fresh) {
      next = Next::Cached;
    } else if (state_->settings.url.empty()) {
      Engine::Debug::LogWarning("Remote config fetch failed: no server address is set.");
    } else {
      next = Next::Network;
      request.url = state_->settings.url;
      request.stallTimeout = state_->settings.timeout;
      request.connectTimeout = state_->settings.timeout;
    }
  }
  if (next != Next::Network) {
    state_->Notify(next == Next::Cached ? "FetchSucceeded" : "FetchFailed");
    return;
  }
  request.maxBodyBytes = MaxBodyBytes;
  request.headers = {{"Accept", "application/json"}};
  // Captures the state and not `this`, so the callback does not depend on the wrapper still being
  // there.
  request.onComplete = [state = state_](const Engine::Net::HttpResponse& response) { state->Finish(response); };
  client_->Send(std::move(request));
}

JavaClassDefinition RemoteConfigWrapper::Definition() {
  JavaClassDefinition definition(ClassName);
  definition.staticMethods["getInstance"] = [](JavaArgs) -> JavaValue {
    static std::mutex mutex;
    // The weak pointer shares the wrapper without keeping it alive: once its last holder lets go,
    // the next call creates a new one that must be initialized again. The mutex keeps two threads
    // from creating one each.
    static std::weak_ptr<RemoteConfigWrapper> instance;
    const std::lock_guard lock(mutex);
    auto living = instance.lock();
    if (!living) {
      living = std::make_shared<RemoteConfigWrapper>();
      instance = living;
    }
    return std::shared_ptr<JavaObject>(std::move(living));
  };
  return definition;
}

}  // namespace Android
