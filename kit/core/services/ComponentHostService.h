// The per-frame host service: per-frame and application events, delayed calls in scaled and
// real time, and routines run on behalf of services that are not scene components.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/async/Event.h"
#include "engine/async/Routine.h"
#include "engine/core/Object.h"
#include "kit/core/services/CoreService.h"
#include "kit/core/services/HostComponent.h"

namespace Tamrel::Engine {

class IComponentHostService : public virtual ICoreService {
 public:
  using Callback = ::Engine::Delegate<>;
  using RoutineCallback = std::function<void(::Engine::Routine)>;

  // Subscription points; subscriptions live in the host component.
  virtual ::Engine::Event<>& FrameUpdate() = 0;
  virtual ::Engine::Event<>& LateFrameUpdate() = 0;
  virtual ::Engine::Event<bool>& ApplicationPause() = 0;
  virtual ::Engine::Event<bool>& ApplicationFocus() = 0;
  virtual ::Engine::Event<>& ApplicationQuit() = 0;
  virtual ::Engine::Event<>& Disable() = 0;

  virtual void InvokeAfterRealtime(Callback callback, float time) = 0;
  virtual void InvokeAfter(Callback callback, float time) = 0;
  virtual void CancelInvokeAfter(const Callback& callback) = 0;
  virtual ::Engine::Routine StartRoutine(::Engine::Routine routine) = 0;
  virtual ::Engine::Routine StartRoutine(::Engine::Routine routine, RoutineCallback callback) = 0;
  virtual void StopRoutine(const ::Engine::Routine& routine) = 0;
};

class ComponentHostService final : public CoreService, public virtual IComponentHostService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Engine.ComponentHostService";
  static constexpr std::string_view FormerName = "Tamrel.Engine.ComponentHost";
  static constexpr std::string_view HostObjectName = "ComponentHost";

  ComponentHostService();
  ~ComponentHostService() override;

  std::string FullTypeName() const override { return std::string(FullName); }

  ::Engine::Event<>& FrameUpdate() override;
  ::Engine::Event<>& LateFrameUpdate() override;
  ::Engine::Event<bool>& ApplicationPause() override;
  ::Engine::Event<bool>& ApplicationFocus() override;
  ::Engine::Event<>& ApplicationQuit() override;
  ::Engine::Event<>& Disable() override;

  void InvokeAfterRealtime(Callback callback, float time) override { Schedule(std::move(callback), time, true); }
  void InvokeAfter(Callback callback, float time) override { Schedule(std::move(callback), time, false); }
  void CancelInvokeAfter(const Callback& callback) override;
  ::Engine::Routine StartRoutine(::Engine::Routine routine) override;
  ::Engine::Routine StartRoutine(::Engine::Routine routine, RoutineCallback callback) override;
  void StopRoutine(const ::Engine::Routine& routine) override;

  // The component on the host object; null before Initialize and after Deinitialize.
  HostComponent* behaviour() const { return behaviour_.get(); }
  bool IsInvokePending(const Callback& callback) const;

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  void Schedule(Callback callback, float time, bool realtime);

  ::Engine::Ref<HostComponent> behaviour_;
  std::unordered_map<::Engine::Routine, ::Engine::Routine> callbackRoutinesMap;
  // Delegates have equality but no hash; few calls are pending at a time.
  std::vector<std::pair<Callback, ::Engine::Routine>> invokeAfterCallbackMap;
  // Subscriptions made while there is no host component go nowhere.
  struct Detached {
    ::Engine::Event<> frame, late, quit, disable;
    ::Engine::Event<bool> pause, focus;
  } detached_;
};

// Folder paths and flags of the application, captured once before the first scene so that
// any thread may read them.
class Application {
 public:
  static constexpr bool ApplicationIsPlaying = true;
  static constexpr bool IsDevelopmentBuild = false;

  static void CacheRuntimeValues();
  // Adds the start-up hook (before the first scene) that calls CacheRuntimeValues.
  static void InstallStartupHook();

  static std::string DataPath();
  static std::string PersistentDataPath();
  static std::string TemporaryCachePath();
  static std::string StreamingAssetsPath();
  static bool IsBatchMode();
};

}  // namespace Tamrel::Engine
