// RoutineScheduler: starts, resumes and stops routines for the runtime. Routine frames are only
// resumed from here; a frame that ends or is stopped while routines run is destroyed once the
// outermost resumption returns, so no frame is ever destroyed while it executes.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/Routine.h"

namespace Engine {

class Component;
class Runtime;
class RoutineScheduler;

namespace detail {

struct RoutineState : std::enable_shared_from_this<RoutineState> {
  ~RoutineState();

  Routine::Handle frame;
  Routine::Status status = Routine::Status::NotStarted;
  std::string name;
  RoutineScheduler* scheduler = nullptr;
  Component* owner = nullptr;
  std::shared_ptr<RoutineState> child;  // the routine this one awaits in place
  RoutineState* parent = nullptr;       // the routine awaiting this one in place
  std::exception_ptr error;
};

}  // namespace detail

class RoutineScheduler {
 public:
  explicit RoutineScheduler(Runtime& runtime);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs `routine` up to its first suspension. `owner` (may be null) stops it when destroyed.
  Routine Start(Routine routine, Component* owner);
  void Stop(const Routine& routine);
  void StopAllOf(Component& owner);
  void StopAll();

  // Frame phases.
  void ResumeDue();
  void ResumeEndOfFrame();
  // Waits held; a stopped routine's wait for a time or frame is let go when it falls due.
  std::size_t waitingCount() const { return waiting_.size() + endOfFrame_.size(); }

  // Used by the awaitables.
  void WaitNextFrame(detail::RoutineState& state);
  void WaitEndOfFrame(detail::RoutineState& state);
  void WaitSeconds(detail::RoutineState& state, float seconds, bool realtime);
  void WaitCondition(detail::RoutineState& state, std::function<bool()> ready);
  std::coroutine_handle<> StartNested(const std::shared_ptr<detail::RoutineState>& child,
                                      detail::RoutineState& parent);
  std::coroutine_handle<> Finished(detail::RoutineState& state);

 private:
  enum class WaitKind { NextFrame, GameTime, RealTime, Condition, Immediate };
  struct Wait {
    Wait(std::shared_ptr<detail::RoutineState> s, WaitKind k, double u = 0.0, std::function<bool()> r = {})
        : state(std::move(s)), kind(k), until(u), ready(std::move(r)) {}
    std::shared_ptr<detail::RoutineState> state;
    WaitKind kind;
    double until;
    int frame = 0;
    std::function<bool()> ready;
  };

  void Add(detail::RoutineState& state, Wait wait);
  bool IsReady(Wait& wait);
  void Resume(const std::shared_ptr<detail::RoutineState>& state);
  void StopState(detail::RoutineState& state, bool resumeParent);
  void Retire(detail::RoutineState& state);
  void Flush();

  Runtime& runtime_;
  std::vector<Wait> waiting_;
  std::vector<Wait> endOfFrame_;
  std::vector<std::shared_ptr<detail::RoutineState>> unowned_;
  std::vector<std::shared_ptr<detail::RoutineState>> retired_;
  int resumeDepth_ = 0;
};

}  // namespace Engine
