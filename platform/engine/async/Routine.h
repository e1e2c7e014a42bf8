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
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace Engine {

class Component;
class RoutineScheduler;

namespace detail {
struct RoutineState;
}

class Routine {
 public:
  enum class Status { NotStarted, Running, Finished, Stopped, Failed };

  struct promise_type {
    explicit promise_type(const char* function = __builtin_FUNCTION());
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

// Continue at once when the predicate already holds, else in the first routine phase where it does.
struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

struct WaitWhile {
  std::function<bool()> predicate;
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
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
