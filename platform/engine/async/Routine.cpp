// Routine handles, their promise and the awaitables; the scheduling itself is RoutineScheduler's.
#include "engine/async/Routine.h"

#include "engine/async/RoutineScheduler.h"

namespace Engine {
namespace {

// Turns each co_await in a routine into a wait that the scheduler holds against the routine's
// shared state. The promise creates that state, the returned Routine takes ownership of it, and
// the state in turn owns the frame. Awaits reach the scheduler through a pointer in the state,
// which is set when the routine starts. Awaiting an unstarted routine transfers control straight
// into it, and its final awaiter hands control back.
const std::string kNoName;

detail::RoutineState& StateOf(Routine::Handle routine) { return *routine.promise().state; }

RoutineScheduler& SchedulerOf(Routine::Handle routine) {
  detail::RoutineState& state = StateOf(routine);
  if (!state.scheduler) throw std::logic_error("routine '" + state.name + "' awaited before it was started");
  return *state.scheduler;
}

}  // namespace

Routine::promise_type::promise_type(detail::FunctionName function) {
  // The state is created with the handle in get_return_object; keep the name until then.
  auto fresh = std::make_shared<detail::RoutineState>();
  fresh->name = function.value ? function.value : "";
  // The promise keeps only a raw pointer: an owning one would form a cycle, since the state
  // destroys the frame that holds this promise.
  state = fresh.get();
  pendingState_ = std::move(fresh);
}

Routine Routine::promise_type::get_return_object() {
  pendingState_->frame = Handle::from_promise(*this);
  return Routine(std::move(pendingState_));
}

// Only records the error; the scheduler's Finished sees it at the final suspension and marks the
// routine Failed.
void Routine::promise_type::unhandled_exception() noexcept { state->error = std::current_exception(); }

Routine::Status Routine::status() const { return state_ ? state_->status : Status::NotStarted; }

bool Routine::IsDone() const {
  const Status s = status();
  return s == Status::Finished || s == Status::Stopped || s == Status::Failed;
}

const std::string& Routine::name() const { return state_ ? state_->name : kNoName; }

Routine& Routine::SetName(std::string name) {
  if (state_) state_->name = std::move(name);
  return *this;
}

std::exception_ptr Routine::error() const { return state_ ? state_->error : nullptr; }

bool Routine::Awaiter::await_ready() const noexcept {
  // An empty handle or an ended child continues without suspending. NotStarted must suspend,
  // because await_suspend is what starts the child.
  return !child || (child->status != Status::NotStarted && child->status != Status::Running);
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle awaiting) {
  detail::RoutineState& parent = StateOf(awaiting);
  RoutineScheduler& scheduler = SchedulerOf(awaiting);
  if (child->status == Status::NotStarted) {
    inPlace = true;
    // The returned handle is resumed next, so the child runs immediately, without waiting for a
    // frame.
    return scheduler.StartNested(child, parent);
  }
  // Started elsewhere: wait for it to end.
  auto watched = child;
  scheduler.WaitCondition(parent, [watched] { return watched->status != Status::Running; });
  return std::noop_coroutine();
}

void Routine::Awaiter::await_resume() const {
  // A routine run in place hands its failure to the routine that awaited it.
  if (inPlace && child->status == Status::Failed && child->error) std::rethrow_exception(child->error);
}

std::coroutine_handle<> detail::RoutineFinalAwaiter::await_suspend(Routine::Handle finishing) noexcept {
  detail::RoutineState& state = StateOf(finishing);
  if (!state.scheduler) return std::noop_coroutine();
  return state.scheduler->Finished(state);
}

void NextFrame::await_suspend(Routine::Handle routine) const { SchedulerOf(routine).WaitNextFrame(StateOf(routine)); }

void EndOfFrame::await_suspend(Routine::Handle routine) const {
  SchedulerOf(routine).WaitEndOfFrame(StateOf(routine));
}

void WaitForSeconds::await_suspend(Routine::Handle routine) const {
  // At game time 12, a wait of 0.5 falls due at 12.5.
  SchedulerOf(routine).WaitSeconds(StateOf(routine), seconds, false);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle routine) const {
  SchedulerOf(routine).WaitSeconds(StateOf(routine), seconds, true);
}

void WaitUntil::await_suspend(Routine::Handle routine) const {
  SchedulerOf(routine).WaitCondition(StateOf(routine), predicate);
}

void WaitWhile::await_suspend(Routine::Handle routine) const {
  auto p = predicate;
  // WaitCondition resumes on true, so the predicate is inverted.
  SchedulerOf(routine).WaitCondition(StateOf(routine), [p] { return !p(); });
}

void detail::WaitForCondition(Routine::Handle routine, std::function<bool()> ready) {
  SchedulerOf(routine).WaitCondition(StateOf(routine), std::move(ready));
}

}  // namespace Engine
