// Routine scheduling: waits, resumption per frame phase, nesting and stopping.
#include "engine/async/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/World.h"

namespace Engine {
namespace {

// Frame times are sums of floats; a wait that is due up to this much early still counts as due.
constexpr double kTimeTolerance = 1e-6;

}  // namespace

detail::RoutineState::~RoutineState() {
  if (frame) frame.destroy();
}

RoutineScheduler::RoutineScheduler(Runtime& runtime) : runtime_(runtime) {}

RoutineScheduler::~RoutineScheduler() { StopAll(); }

Routine RoutineScheduler::Start(Routine routine, Component* owner) {
  auto state = routine.state_;
  if (!state) return routine;
  if (state->status != Routine::Status::NotStarted) {
    Debug::LogError("Routine '" + state->name + "' was started twice; a routine runs once.");
    return routine;
  }
  if (owner && owner->isBeingDestroyed()) {
    Debug::LogError("Coroutine couldn't be started because '" + owner->name() + "' is being destroyed.", owner);
    return routine;
  }
  if (owner && !owner->gameObject()->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" + owner->name() + "' is inactive!",
                    owner);
    return routine;
  }
  state->scheduler = this;
  state->owner = owner;
  state->status = Routine::Status::Running;
  if (owner) {
    owner->routines_.push_back(state);
  } else {
    unowned_.push_back(state);
  }
  Resume(state);
  return routine;
}

void RoutineScheduler::Stop(const Routine& routine) {
  if (routine.state_) StopState(*routine.state_, true);
}

void RoutineScheduler::StopAllOf(Component& owner) {
  auto routines = std::move(owner.routines_);
  owner.routines_.clear();
  for (auto& state : routines) StopState(*state, true);
}

void RoutineScheduler::StopAll() {
  auto unowned = std::move(unowned_);
  unowned_.clear();
  for (auto& state : unowned) StopState(*state, false);
  // Owned routines are stopped by their components; any still waiting are dropped here.
  auto waiting = std::move(waiting_);
  auto end = std::move(endOfFrame_);
  waiting_.clear();
  endOfFrame_.clear();
  for (auto& w : waiting) StopState(*w.state, false);
  for (auto& w : end) StopState(*w.state, false);
  Flush();
}

void RoutineScheduler::Add(detail::RoutineState& state, Wait wait) {
  // A stopped routine that still runs to its next suspension is not resumed again.
  if (state.status != Routine::Status::Running) return;
  wait.state = state.shared_from_this();
  wait.frame = runtime_.time().frameCount;
  waiting_.push_back(std::move(wait));
}

void RoutineScheduler::WaitNextFrame(detail::RoutineState& state) { Add(state, Wait({}, WaitKind::NextFrame)); }

void RoutineScheduler::WaitEndOfFrame(detail::RoutineState& state) {
  if (state.status != Routine::Status::Running) return;
  endOfFrame_.push_back(Wait(state.shared_from_this(), WaitKind::Immediate));
}

void RoutineScheduler::WaitSeconds(detail::RoutineState& state, float seconds, bool realtime) {
  const TimeState& time = runtime_.time();
  if (realtime) {
    Add(state, Wait({}, WaitKind::RealTime, time.realtime + seconds));
  } else {
    Add(state, Wait({}, WaitKind::GameTime, time.time + seconds));
  }
}

void RoutineScheduler::WaitCondition(detail::RoutineState& state, std::function<bool()> ready) {
  Add(state, Wait({}, WaitKind::Condition, 0.0, std::move(ready)));
}

std::coroutine_handle<> RoutineScheduler::StartNested(const std::shared_ptr<detail::RoutineState>& child,
                                                      detail::RoutineState& parent) {
  if (parent.status != Routine::Status::Running) return std::noop_coroutine();
  child->scheduler = this;
  child->owner = parent.owner;
  child->status = Routine::Status::Running;
  child->parent = &parent;
  parent.child = child;
  return child->frame;
}

std::coroutine_handle<> RoutineScheduler::Finished(detail::RoutineState& state) {
  if (state.status == Routine::Status::Running)
    state.status = state.error ? Routine::Status::Failed : Routine::Status::Finished;
  detail::RoutineState* parent = state.parent;
  state.parent = nullptr;
  const Component* owner = state.owner;
  Retire(state);
  if (parent) {
    parent->child.reset();
    if (state.status != Routine::Status::Stopped && parent->status == Routine::Status::Running) return parent->frame;
    return std::noop_coroutine();
  }
  if (state.status == Routine::Status::Failed) {
    try {
      std::rethrow_exception(state.error);
    } catch (const std::exception& e) {
      Debug::LogError("Routine '" + state.name + "' failed: " + e.what(), owner);
    } catch (...) {
      Debug::LogError("Routine '" + state.name + "' failed with an unknown exception", owner);
    }
  }
  return std::noop_coroutine();
}

bool RoutineScheduler::IsReady(Wait& wait) {
  const TimeState& time = runtime_.time();
  switch (wait.kind) {
    case WaitKind::NextFrame: return time.frameCount > wait.frame;
    case WaitKind::GameTime: return time.time + kTimeTolerance >= wait.until;
    case WaitKind::RealTime: return time.realtime + kTimeTolerance >= wait.until;
    case WaitKind::Immediate: return true;
    case WaitKind::Condition:
      try {
        return wait.ready();
      } catch (...) {
        Debug::LogError("Routine '" + wait.state->name + "' stopped: its wait condition threw");
        Debug::LogException(std::current_exception());
        StopState(*wait.state, true);
        return false;
      }
  }
  return false;
}

void RoutineScheduler::ResumeDue() {
  std::vector<Wait> current;
  current.swap(waiting_);
  // Waits still pending are packed in place, in order. Time and frame waits are looked at
  // before their routine (most of them are not due, and that is the cheaper question); a
  // condition is only ever asked of a running routine.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < current.size(); ++i) {
    Wait& wait = current[i];
    const bool condition = wait.kind == WaitKind::Condition;
    if (condition && wait.state->status != Routine::Status::Running) continue;
    if (IsReady(wait)) {
      if (wait.state->status == Routine::Status::Running) Resume(wait.state);
      continue;
    }
    if (condition && wait.state->status != Routine::Status::Running) continue;  // stopped by its condition
    if (kept != i) current[kept] = std::move(wait);
    ++kept;
  }
  current.erase(current.begin() + static_cast<std::ptrdiff_t>(kept), current.end());
  // Waits registered while resuming come after the ones that were already waiting.
  for (auto& wait : waiting_) current.push_back(std::move(wait));
  waiting_ = std::move(current);
}

void RoutineScheduler::ResumeEndOfFrame() {
  auto current = std::move(endOfFrame_);
  endOfFrame_.clear();
  for (auto& wait : current)
    if (wait.state->status == Routine::Status::Running) Resume(wait.state);
}

void RoutineScheduler::Resume(const std::shared_ptr<detail::RoutineState>& state) {
  // Resume the innermost routine of the chain: the one actually suspended.
  std::shared_ptr<detail::RoutineState> leaf = state;
  while (leaf->child && leaf->child->status == Routine::Status::Running) leaf = leaf->child;
  if (!leaf->frame || leaf->frame.done()) return;
  // The step runs as a callback of the world: a component it destroys (even its own) stays
  // allocated until the step is over. Stopped frames go first, since their locals may still
  // refer to the components freed after them.
  World& world = runtime_.world();
  world.BeginCallback();
  ++resumeDepth_;
  leaf->frame.resume();
  --resumeDepth_;
  if (resumeDepth_ == 0) Flush();
  world.EndCallback();
}

void RoutineScheduler::StopState(detail::RoutineState& state, bool resumeParent) {
  if (state.status != Routine::Status::Running && state.status != Routine::Status::NotStarted) return;
  if (auto child = state.child) {
    state.child.reset();
    StopState(*child, false);
  }
  state.status = Routine::Status::Stopped;
  detail::RoutineState* parent = state.parent;
  state.parent = nullptr;
  if (parent) {
    parent->child.reset();
    // The awaiting routine goes on, as if the stopped one had ended.
    if (resumeParent && parent->status == Routine::Status::Running)
      waiting_.push_back(Wait(parent->shared_from_this(), WaitKind::Immediate));
  }
  if (state.scheduler) Retire(state);
  if (resumeDepth_ == 0) Flush();
}

void RoutineScheduler::Retire(detail::RoutineState& state) {
  // Keep the state alive until its frame can be destroyed, and detach it from its owner now,
  // while the owner certainly exists.
  retired_.push_back(state.shared_from_this());
  if (Component* owner = state.owner) {
    state.owner = nullptr;
    std::erase_if(owner->routines_, [&](const auto& s) { return s.get() == &state; });
  }
}

void RoutineScheduler::Flush() {
  while (!retired_.empty()) {
    auto batch = std::move(retired_);
    retired_.clear();
    for (auto& state : batch) {
      std::erase(unowned_, state);
      if (state->frame) {
        auto frame = state->frame;
        state->frame = {};
        frame.destroy();  // may release other routines; they retire into the next batch
      }
    }
  }
}

}  // namespace Engine
