// Progress of a background scene load. Progress rises to 0.9 while the scene is prepared (and
// staged, for scenes with a main-thread stage) and stops there until activation is allowed; the scene then replaces the current one and the
// operation is done (progress 1).
#pragma once

#include <atomic>
#include <coroutine>
#include <memory>
#include <string>
#include <thread>

#include "engine/async/Event.h"
#include "engine/async/Routine.h"

namespace Engine {

class Scene;

class AsyncOperation {
 public:
  explicit AsyncOperation(std::string sceneName) : sceneName_(std::move(sceneName)) {}
  ~AsyncOperation();
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;

  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation() const { return allowSceneActivation_; }
  void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
  const std::string& sceneName() const { return sceneName_; }

  // Raised once, on the main thread, when the operation is done.
  Event<AsyncOperation&> completed;

  // A routine awaiting the operation resumes in the first routine phase after it is done.
  struct Awaiter {
    const AsyncOperation* operation;
    bool await_ready() const noexcept { return operation->isDone(); }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const { return Awaiter{this}; }

 private:
  friend class SceneSystem;
  std::string sceneName_;
  float progress_ = 0.0f;
  bool done_ = false;
  bool allowSceneActivation_ = true;
  bool known_ = true;  // false when no scene of that name is registered: never completes
  std::atomic<float> preparedShare_{0.0f};
  std::atomic<bool> prepared_{false};
  std::atomic<float> stagedShare_{0.0f};
  bool staged_ = false;            // the main-thread stage is done (or there is none)
  Scene* holding_ = nullptr;  // what the stage built so far, until activation
  std::thread worker_;
};

}  // namespace Engine
