// Tasks: asynchronous operations that complete later, as C++20 coroutines.
//
//   Engine::Task<std::string> Fetch(Client& client) {
//     Response r = co_await client.Get(url);     // resumes on the main thread
//     co_return r.body;
//   }
//   Engine::TaskCompletionSource<int> source;   // completed by whoever produces the value
//   source.SetResult(3);                        // any thread
//
// A task starts at once when called and runs until its first suspension. Continuations run on
// the main thread: inline when the task completes there, through the main-thread queue when it
// completes on another thread. Errors travel to whoever awaits the task (or reads Result()); a
// failed task that nobody observed logs its error when it is dropped. A routine can await a task
// too: it resumes in the first routine phase after the task completed.
// A task that never completes keeps the frames awaiting it alive.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/async/MainThreadQueue.h"
#include "engine/async/Routine.h"

namespace Engine {

class TaskCanceledException : public std::runtime_error {
 public:
  TaskCanceledException() : std::runtime_error("A task was canceled.") {}
};

template <class T = void>
class Task;
template <class T = void>
class TaskCompletionSource;

namespace detail {

struct Unit {};
template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

void LogUnobservedTaskError(std::exception_ptr error);

template <class T>
class TaskState : public std::enable_shared_from_this<TaskState<T>> {
 public:
  ~TaskState() {
    if (error_ && !observed_) LogUnobservedTaskError(error_);
  }

  bool IsCompleted() const {
    std::lock_guard lock(mutex_);
    return done_;
  }
  bool IsFaulted() const {
    std::lock_guard lock(mutex_);
    return done_ && error_;
  }
  std::exception_ptr Error() const {
    std::lock_guard lock(mutex_);
    observed_ = true;
    return error_;
  }

  // The outcome and done_ are set in one critical section, so of two racing completers
  // exactly one wins and nobody sees an outcome before the task reads as done.
  bool TrySetValue(Stored<T> value) {
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      value_.emplace(std::move(value));
      done_ = true;
    }
    Complete();
    return true;
  }
  bool TrySetError(std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      error_ = std::move(error);
      done_ = true;
    }
    Complete();
    return true;
  }

  // Value stored by a coroutine's co_return before the frame completes the task.
  void StoreValue(Stored<T> value) { pendingValue_.emplace(std::move(value)); }
  void StoreError(std::exception_ptr error) { pendingError_ = std::move(error); }
  void CompleteFromCoroutine() {
    if (pendingError_) {
      TrySetError(std::move(pendingError_));
    } else if (pendingValue_) {
      TrySetValue(std::move(*pendingValue_));
    } else {
      TrySetValue(Stored<T>{});
    }
  }

  // Returns false when already completed (the caller goes on without suspending).
  bool AddContinuation(std::function<void()> continuation) {
    {
      std::lock_guard lock(mutex_);
      if (!done_) {
        continuations_.push_back(std::move(continuation));
        return true;
      }
    }
    return false;
  }

  Stored<T>& Value() {
    std::lock_guard lock(mutex_);
    observed_ = true;
    if (!done_) throw std::logic_error("the task has not completed yet");
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }

 private:
  // Hands the continuations registered before completion to the main thread.
  void Complete() {
    std::vector<std::function<void()>> continuations;
    {
      std::lock_guard lock(mutex_);
      if (!continuations_.empty()) observed_ = true;
      continuations.swap(continuations_);
    }
    if (continuations.empty()) return;
    auto self = this->shared_from_this();  // alive until every continuation has run
    for (auto& c : continuations) {
      MainThreadQueue::Dispatch([self, c = std::move(c)] { c(); });
    }
  }

  mutable std::mutex mutex_;
  bool done_ = false;
  mutable bool observed_ = false;
  std::optional<Stored<T>> value_;
  std::exception_ptr error_;
  std::vector<std::function<void()>> continuations_;
  std::optional<Stored<T>> pendingValue_;
  std::exception_ptr pendingError_;
};

template <class T>
struct TaskFinalAwaiter {
  bool await_ready() const noexcept { return false; }
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> finishing) noexcept {
    // Destroy the frame first, then run what waits on the task.
    auto state = std::move(finishing.promise().state);
    finishing.destroy();
    state->CompleteFromCoroutine();
  }
  void await_resume() const noexcept {}
};

template <class T>
struct TaskPromiseBase {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
  std::suspend_never initial_suspend() noexcept { return {}; }
  TaskFinalAwaiter<T> final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { state->StoreError(std::current_exception()); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
  Task<T> get_return_object();
  template <class U>
  void return_value(U&& value) {
    this->state->StoreValue(T(std::forward<U>(value)));
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
  Task<void> get_return_object();
  void return_void() noexcept {}
};

}  // namespace detail

template <class T>
class Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using ValueType = T;

  Task() = default;

  bool IsValid() const { return static_cast<bool>(state_); }
  bool IsCompleted() const { return state_ && state_->IsCompleted(); }
  bool IsFaulted() const { return state_ && state_->IsFaulted(); }
  bool IsCompletedSuccessfully() const { return IsCompleted() && !IsFaulted(); }
  // The exception that ended the task, if any (marks the failure as observed).
  std::exception_ptr Exception() const { return state_ ? state_->Error() : nullptr; }
  // The result; rethrows the task's error. Throws std::logic_error while the task is pending.
  decltype(auto) Result() const {
    if constexpr (std::is_void_v<T>) {
      state_->Value();
    } else {
      return static_cast<const T&>(state_->Value());
    }
  }

  // Calls `continuation` on the main thread once the task is complete (at once if it is).
  void ContinueWith(std::function<void(const Task&)> continuation) const {
    Task self = *this;
    auto run = [self, continuation = std::move(continuation)] { continuation(self); };
    if (!state_->AddContinuation(run)) MainThreadQueue::Dispatch(run);
  }

  static Task FromResult(detail::Stored<T> value) requires(!std::is_void_v<T>) {
    Task task(std::make_shared<detail::TaskState<T>>());
    task.state_->TrySetValue(std::move(value));
    return task;
  }
  static Task CompletedTask() requires std::is_void_v<T> {
    Task task(std::make_shared<detail::TaskState<T>>());
    task.state_->TrySetValue({});
    return task;
  }
  static Task FromException(std::exception_ptr error) {
    Task task(std::make_shared<detail::TaskState<T>>());
    task.state_->TrySetError(std::move(error));
    return task;
  }

  struct Awaiter {
    std::shared_ptr<detail::TaskState<T>> state;
    bool await_ready() const { return state->IsCompleted(); }
    // From a task (or any other coroutine): resumed by the completion, on the main thread.
    bool await_suspend(std::coroutine_handle<> awaiting) {
      return state->AddContinuation([awaiting] { awaiting.resume(); });
    }
    // From a routine: resumed by the frame loop once the task is complete.
    void await_suspend(Routine::Handle routine) {
      auto s = state;
      detail::WaitForCondition(routine, [s] { return s->IsCompleted(); });
    }
    // A copy: the task is a shared handle, so others may still read or await its value.
    // Only a value that cannot be copied is moved out (such a task has one reader).
    decltype(auto) await_resume() const {
      if constexpr (std::is_void_v<T>) {
        state->Value();
      } else if constexpr (std::is_copy_constructible_v<detail::Stored<T>>) {
        return detail::Stored<T>(state->Value());
      } else {
        return std::move(state->Value());
      }
    }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  friend struct detail::TaskPromise<T>;
  friend class TaskCompletionSource<T>;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::TaskState<T>> state_;
};

template <class T>
Task<T> detail::TaskPromise<T>::get_return_object() {
  return Task<T>(this->state);
}
inline Task<void> detail::TaskPromise<void>::get_return_object() { return Task<void>(this->state); }

// The producing side of a task: whoever holds it completes the task, from any thread.
template <class T>
class TaskCompletionSource {
 public:
  TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}

  Task<T> GetTask() const { return Task<T>(state_); }

  // The Set forms throw std::logic_error when the task is already complete; the TrySet forms
  // return false instead.
  template <class U = T>
  void SetResult(detail::Stored<U> value) requires(!std::is_void_v<U>) {
    if (!TrySetResult(std::move(value))) throw std::logic_error("the task is already completed");
  }
  template <class U = T>
  bool TrySetResult(detail::Stored<U> value) requires(!std::is_void_v<U>) {
    return state_->TrySetValue(std::move(value));
  }
  template <class U = T>
  void SetResult() requires std::is_void_v<U> {
    if (!TrySetResult()) throw std::logic_error("the task is already completed");
  }
  template <class U = T>
  bool TrySetResult() requires std::is_void_v<U> {
    return state_->TrySetValue({});
  }
  void SetException(std::exception_ptr error) {
    if (!TrySetException(std::move(error))) throw std::logic_error("the task is already completed");
  }
  bool TrySetException(std::exception_ptr error) { return state_->TrySetError(std::move(error)); }
  bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(TaskCanceledException())); }
  void SetCanceled() { SetException(std::make_exception_ptr(TaskCanceledException())); }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace Engine
