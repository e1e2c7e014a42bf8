// The host service: its host object, delayed calls with the progress rule, and routines with
// completion callbacks.
#include "kit/core/services/ComponentHostService.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/Time.h"
#include "kit/core/logger/Log.h"
#include "kit/core/utility/ThreadUtility.h"

namespace Tamrel::Engine {

namespace {

// Runs `routine` to its end, then hands it to `done`.
::Engine::Routine RunThenCall(::Engine::Routine routine, std::function<void(::Engine::Routine)> done) {
  // If this wrapper is stopped while it waits here, `done` is never reached. StopRoutine relies on
  // that to suppress the callback.
  co_await routine;
  done(routine);
}

// Ends at the first resume after the summed frame times reached `time`; a time of 0 ends on
// the next frame even while the game's time scale is 0.
::Engine::Routine WaitFor(float time, bool realtime) {
  // t is the finished fraction of the wait. Starting at 1 for a zero time makes the first resume
  // the last, and the loop then skips the division by zero.
  float t = time == 0.0f ? 1.0f : 0.0f;
  while (true) {
    // The frame time is added before the wait and tested after it. With time 1 and frames of 0.4,
    // t goes 0.4, 0.8, 1.2, and the routine ends at the third resume.
    if (time != 0.0f) t += (realtime ? ::Engine::Time::unscaledDeltaTime() : ::Engine::Time::deltaTime()) / time;
    co_await ::Engine::NextFrame();
    if (t >= 1.0f) co_return;
  }
}

}  // namespace

ComponentHostService::ComponentHostService() {
  // Work queued before the host existed runs now.
  Utility::ThreadUtility::InvokeAwaitingCallbacks();
}

// The host object belongs to the runtime; a service discarded without teardown leaves it alone.
ComponentHostService::~ComponentHostService() = default;

void ComponentHostService::InitializeService() {
  auto* host = ::Engine::GameObject::Create(std::string(HostObjectName));
  // From here on the event accessors return the component's events, and routines can start.
  behaviour_ = host->AddComponent<HostComponent>();
  ::Engine::Object::DontDestroyOnLoad(host);
}

void ComponentHostService::DeinitializeService() {
  if (HostComponent* component = behaviour_.get()) {
    // Routines stop before the maps are cleared, because their completion code captures this
    // service and edits those maps. Pending delayed calls are dropped without being invoked.
    component->StopAllCoroutines();
    callbackRoutinesMap.clear();
    invokeAfterCallbackMap.clear();
    component->Detach();
    for (auto* event : {&component->FrameUpdateEvent, &component->LateFrameUpdateEvent, &component->ApplicationQuitEvent,
                        &component->DisableEvent})
      event->Clear();
    component->ApplicationPauseEvent.Clear();
    component->ApplicationFocusEvent.Clear();
    auto* host = component->gameObject();
    // The choice must be made at this moment, since teardown can be requested from inside a frame
    // as well as outside one.
    if (::Engine::Runtime::Current().inFrame()) {
      ::Engine::Object::Destroy(host);
    } else {
      ::Engine::Object::DestroyImmediate(host);
    }
  }
  // With the reference empty, the accessors fall back to detached_ and StartRoutine only warns.
  behaviour_ = nullptr;
}

::Engine::Event<>& ComponentHostService::FrameUpdate() {
  // The event is chosen anew at each call. A subscription made on the detached event is not
  // carried over when the host appears, so services should subscribe after this one is
  // initialized. The five accessors below work the same way.
  auto* c = behaviour_.get();
  return c ? c->FrameUpdateEvent : detached_.frame;
}
::Engine::Event<>& ComponentHostService::LateFrameUpdate() {
  auto* c = behaviour_.get();
  return c ? c->LateFrameUpdateEvent : detached_.late;
}
::Engine::Event<bool>& ComponentHostService::ApplicationPause() {
  auto* c = behaviour_.get();
  return c ? c->ApplicationPauseEvent : detached_.pause;
}
::Engine::Event<bool>& ComponentHostService::ApplicationFocus() {
  auto* c = behaviour_.get();
  return c ? c->ApplicationFocusEvent : detached_.focus;
}
::Engine::Event<>& ComponentHostService::ApplicationQuit() {
  auto* c = behaviour_.get();
  return c ? c->ApplicationQuitEvent : detached_.quit;
}
::Engine::Event<>& ComponentHostService::Disable() {
  auto* c = behaviour_.get();
  return c ? c->DisableEvent : detached_.disable;
}

::Engine::Routine ComponentHostService::StartRoutine(::Engine::Routine routine) {
  HostComponent* component = behaviour_.get();
  // Without a host the caller gets its own routine back, not started; nothing is thrown.
  if (!component) {
    Log::Warning("ComponentHostService :: no host component; the routine was not started.");
    return routine;
  }
  return component->StartCoroutine(std::move(routine));
}

::Engine::Routine ComponentHostService::StartRoutine(::Engine::Routine routine, RoutineCallback callback) {
  HostComponent* component = behaviour_.get();
  if (!component) {
    Log::Warning("ComponentHostService :: no host component; the routine was not started.");
    return routine;
  }
  // The wrapper awaits the caller's routine and then reports it. The map entry goes first, so a
  // callback that calls StopRoutine on the finished routine does not find the wrapper it is
  // running in.
  auto wrapper = RunThenCall(routine, [this, callback = std::move(callback)](::Engine::Routine finished) {
    callbackRoutinesMap.erase(finished);
    if (callback) callback(finished);
  });
  // The key is the caller's routine, so StopRoutine can find the wrapper from the handle the
  // caller already has. The entry is stored before the start, so completion code finds it in
  // place.
  callbackRoutinesMap.insert_or_assign(routine, wrapper);
  return component->StartCoroutine(std::move(wrapper));
}

void ComponentHostService::StopRoutine(const ::Engine::Routine& routine) {
  HostComponent* component = behaviour_.get();
  const auto found = callbackRoutinesMap.find(routine);
  if (found != callbackRoutinesMap.end()) {
    // The wrapper is copied out because erase invalidates the iterator.
    const ::Engine::Routine wrapper = found->second;
    callbackRoutinesMap.erase(found);
    if (component) component->StopCoroutine(wrapper);
  }
  // The inner routine is stopped as well as its wrapper. This line also serves routines started
  // without a callback, which have no map entry.
  if (component) component->StopCoroutine(routine);
}

void ComponentHostService::Schedule(Callback callback, float time, bool realtime) {
  if (!callback) return;
  const ::Engine::Routine waiting = WaitFor(time, realtime);
  const auto found = std::find_if(invokeAfterCallbackMap.begin(), invokeAfterCallbackMap.end(),
                                  [&](const auto& entry) { return entry.first == callback; });
  if (found != invokeAfterCallbackMap.end()) {
    // Scheduling a callback again does not stop the earlier wait; the entry just moves to the
    // newer one. Scheduled for 1 s and then for 3 s, the callback runs at both times, and a cancel
    // before the first stops only the 3 s wait.
    found->second = waiting;
  } else {
    invokeAfterCallbackMap.emplace_back(callback, waiting);
  }
  StartRoutine(waiting, [this, callback](const ::Engine::Routine& done) {
    // Only this schedule's entry: a later schedule of the same callback stays cancellable.
    std::erase_if(invokeAfterCallbackMap,
                  [&](const auto& entry) { return entry.first == callback && entry.second == done; });
    // The entry is already gone, so the callback can schedule itself again without its new entry
    // being removed.
    callback();
  });
}

void ComponentHostService::CancelInvokeAfter(const Callback& callback) {
  const auto found = std::find_if(invokeAfterCallbackMap.begin(), invokeAfterCallbackMap.end(),
                                  [&](const auto& entry) { return entry.first == callback; });
  // A call that has already fired has no entry either, so cancelling it late only logs this
  // warning.
  if (found == invokeAfterCallbackMap.end()) {
    Log::Warning("Could not find delegate. Impossible to cancel invokation.");
    return;
  }
  // Copied before the erase, which would leave `found` dangling. StopRoutine then stops the
  // wrapper too, so the callback does not fire.
  const ::Engine::Routine waiting = found->second;
  invokeAfterCallbackMap.erase(found);
  StopRoutine(waiting);
}

bool ComponentHostService::IsInvokePending(const Callback& callback) const {
  return std::any_of(invokeAfterCallbackMap.begin(), invokeAfterCallbackMap.end(),
                     [&](const auto& entry) { return entry.first == callback; });
}

namespace {
struct CachedValues {
  // A string must not be read while another thread assigns it, so the writer and the getters all
  // take this lock.
  std::mutex mutex;
  std::string dataPath, persistentDataPath, temporaryCachePath, streamingAssetsPath;
  bool batchMode = false;
};
CachedValues& Cached() {
  static CachedValues values;
  return values;
}
}  // namespace

// Until this has run, the path getters return empty strings and IsBatchMode returns false. Calling
// it again overwrites the values.
void Application::CacheRuntimeValues() {
  auto& c = Cached();
  const std::lock_guard lock(c.mutex);
  c.dataPath = ::Engine::Application::dataPath();
  c.persistentDataPath = ::Engine::Application::persistentDataPath();
  c.temporaryCachePath = ::Engine::Application::temporaryCachePath();
  c.streamingAssetsPath = ::Engine::Application::streamingAssetsPath();
  c.batchMode = ::Engine::Application::isBatchMode();
}

void Application::InstallStartupHook() {
  ::Engine::Runtime::Current().AddStartupHook(::Engine::StartupHook::BeforeSceneLoad, [] { CacheRuntimeValues(); });
}

std::string Application::DataPath() {
  // The result is returned by value, so the copy is finished before the lock is released. The
  // other getters follow the same pattern.
  const std::lock_guard lock(Cached().mutex);
  return Cached().dataPath;
}
std::string Application::PersistentDataPath() {
  const std::lock_guard lock(Cached().mutex);
  return Cached().persistentDataPath;
}
std::string Application::TemporaryCachePath() {
  const std::lock_guard lock(Cached().mutex);
  return Cached().temporaryCachePath;
}
std::string Application::StreamingAssetsPath() {
  const std::lock_guard lock(Cached().mutex);
  return Cached().streamingAssetsPath;
}
bool Application::IsBatchMode() {
  const std::lock_guard lock(Cached().mutex);
  return Cached().batchMode;
}

}  // namespace Tamrel::Engine
