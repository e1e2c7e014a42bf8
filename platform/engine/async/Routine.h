// Routines: per-frame resumable work, written as C++20 coroutines and resumed by the frame loop.
//
//   Engine::Routine Blink(Engine::Image* image) {
//     while (true) {
//       image->SetEnabled(!image->enabled());
//       co_await Engine::WaitForSeconds(0.5f);   // scaled time; WaitForSecondsRealtime ignores timeScale
//     }
//   }
//   component->StartCoroutine(Blink(image));     // runs at once up to its first co_await
//
// A routine is running, finished, stopped or failed. It can await NextFrame(), EndOfFrame(),
// WaitForSeconds, WaitForSecondsRealtime, WaitUntil/WaitWhile, another Routine (started in place
// when it has not started yet; otherwise waited for until it ends), a Task or an AsyncOperation.
// Stopping a routine destroys its frame (and that of the routine it awaits in place); a routine
// dies with the component that started it. An exception escaping a routine is handed to the
// routine awaiting it, or logged with the routine's name when nobody awaits it.
//
// A condition given to WaitUntil/WaitWhile inside co_await is named first when it owns anything:
//   auto landed = [body] { return body->IsSleeping(); };   // not WaitUntil([body] {...})
//   co_await Engine::WaitUntil(landed);
// g++ 12 destroys a capturing lambda temporary of a co_await operand twice, so the awaiters
// refuse, at compile time, a temporary callable that is not trivially destructible.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace Engine {

class Component;
class RoutineScheduler;

namespace detail {
struct RoutineState;

// The name of the coroutine function. A type of its own with an explicit constructor, so that
// the routine's own arguments (a single const char*, say) never reach the promise as its name.
struct FunctionName {
  explicit FunctionName(const char* function) : value(function) {}
  const char* value;
};
}  // namespace detail

class Routine {
 public:
  enum class Status { NotStarted, Running, Finished, Stopped, Failed };

  struct promise_type {
    explicit promise_type(detail::FunctionName function = detail::FunctionName(__builtin_FUNCTION()));
    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept;
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    // Owned by the Routine handles (and the scheduler); the state owns this frame.
    detail::RoutineState* state = nullptr;
    std::shared_ptr<detail::RoutineState> pendingState_;  // until get_return_object
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;

  Status status() const;
  bool IsRunning() const { return status() == Status::Running; }
  // Finished, stopped or failed.
  bool IsDone() const;
  const std::string& name() const;
  Routine& SetName(std::string name);
  // Exception that ended the routine, when it failed.
  std::exception_ptr error() const;

  explicit operator bool() const { return static_cast<bool>(state_); }
  bool operator==(const Routine& other) const { return state_ == other.state_; }
  std::size_t Hash() const { return std::hash<const void*>()(state_.get()); }

  struct Awaiter {
    std::shared_ptr<detail::RoutineState> child;
    bool inPlace = false;  // started by this await, so its failure is ours
    bool await_ready() const noexcept;
    std::coroutine_handle<> await_suspend(Handle awaiting);
    void await_resume() const;
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  friend class RoutineScheduler;
  explicit Routine(std::shared_ptr<detail::RoutineState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::RoutineState> state_;
};

namespace detail {

struct RoutineFinalAwaiter {
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(Routine::Handle finishing) noexcept;
  void await_resume() const noexcept {}
};

}  // namespace detail

inline auto Routine::promise_type::final_suspend() noexcept { return detail::RoutineFinalAwaiter{}; }

// Resume in the routine phase of the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

// Resume at the end of the current frame, after rendering (or of the next frame when already there).
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

// Resume once `seconds` of scaled game time have passed; never while the time scale is 0.
struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

// Resume once `seconds` of real time have passed, whatever the time scale.
struct WaitForSecondsRealtime {
  float seconds;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

namespace detail {

template <class F>
concept Condition = std::is_invocable_r_v<bool, std::remove_cvref_t<F>&>;

// A callable passed by name, or a temporary that owns nothing (a lambda capturing by reference, a
// function pointer). See the note at the top of this file for why other temporaries are refused.
template <class F>
inline constexpr bool SafeConditionArgument =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;

template <class F>
std::function<bool()> MakeCondition(F&& condition) {
  static_assert(SafeConditionArgument<F>,
                "WaitUntil/WaitWhile: name this condition first (auto ready = [...] { ... }; "
                "co_await Engine::WaitUntil(ready);) - g++ destroys a temporary that owns captures "
                "twice inside co_await");
  return std::function<bool()>(std::forward<F>(condition));
}

}  // namespace detail

// Continue at once when the predicate already holds, else in the first routine phase where it does.
struct WaitUntil {
  std::function<bool()> predicate;
  template <detail::Condition F>
  explicit WaitUntil(F&& p) : predicate(detail::MakeCondition(std::forward<F>(p))) {}
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

// Continue at once when the predicate is already false, else in the first routine phase where it is.
struct WaitWhile {
  std::function<bool()> predicate;
  template <detail::Condition F>
  explicit WaitWhile(F&& p) : predicate(detail::MakeCondition(std::forward<F>(p))) {}
  bool await_ready() const { return !predicate(); }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

namespace detail {
// Suspends `routine` until `ready` holds, checked in each routine phase.
void WaitForCondition(Routine::Handle routine, std::function<bool()> ready);
}  // namespace detail

}  // namespace Engine

template <>
struct std::hash<Engine::Routine> {
  std::size_t operator()(const Engine::Routine& r) const noexcept { return r.Hash(); }
};
