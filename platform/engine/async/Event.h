// Multicast events with the semantics of the original's multicast callbacks.
//
//   Engine::Event<int> scored;
//   scored += Engine::Delegate<int>(this, &Hud::OnScored);   // member: equal if same object+method
//   auto token = scored += [](int points) { ... };           // lambda: removable by its token
//   scored(10);                                                // calls a snapshot, in order
//   scored -= Engine::Delegate<int>(this, &Hud::OnScored);   // removes the last equal entry
//
// Raising walks a snapshot: handlers added or removed during a raise take effect from the next
// raise. Subscribing, unsubscribing and raising are safe from any thread. A member delegate
// whose target is a scene object that has been destroyed is skipped.
#pragma once

#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

template <class... Args>
class Delegate {
 public:
  Delegate() = default;

  // A free function; equal to any other delegate of the same function.
  Delegate(void (*function)(Args...)) : fn_(function), target_(reinterpret_cast<const void*>(function)) {}

  // A member function of an object; equal to another delegate of the same object and member.
  template <class T>
  Delegate(T* object, void (T::*method)(Args...)) : fn_([object, method](Args... a) { (object->*method)(a...); }) {
    Identify(object, method);
  }
  template <class T>
  Delegate(const T* object, void (T::*method)(Args...) const)
      : fn_([object, method](Args... a) { (object->*method)(a...); }) {
    Identify(object, method);
  }

  // Any other callable: equal only to copies of this delegate (the token returned by +=).
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Delegate> && std::is_invocable_v<F&, Args...> &&
             !std::is_function_v<std::remove_cvref_t<F>> && !std::is_same_v<std::decay_t<F>, void (*)(Args...)>)
  Delegate(F&& callable) : fn_(std::forward<F>(callable)), callableId_(NextCallableId()) {}

  void operator()(Args... args) const {
    if (life_ && !life_->alive) return;
    if (fn_) fn_(args...);
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }

  bool operator==(const Delegate& other) const {
    if (callableId_ || other.callableId_) return callableId_ == other.callableId_;
    return target_ == other.target_ && type_ == other.type_ && method_ == other.method_;
  }

 private:
  template <class T, class M>
  void Identify(const T* object, M method) {
    static_assert(sizeof(M) <= sizeof(method_), "member pointer too large");
    static const char typeKey = 0;
    target_ = object;
    type_ = &typeKey;
    std::memcpy(method_.data(), &method, sizeof(M));
    if constexpr (std::is_base_of_v<Object, T>) {
      if (object) life_ = object->lifeToken();
    }
  }
  static std::uint64_t NextCallableId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }

  std::function<void(Args...)> fn_;
  const void* target_ = nullptr;
  const void* type_ = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> method_{};
  std::uint64_t callableId_ = 0;
  std::shared_ptr<const LifeToken> life_;
};

template <class... Args>
class Event {
 public:
  using Handler = Delegate<Args...>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Adds a handler and returns it: the token that removes it again.
  Handler operator+=(Handler handler) {
    if (!handler) return handler;
    std::lock_guard lock(mutex_);
    auto next = handlers_ ? std::make_shared<List>(*handlers_) : std::make_shared<List>();
    next->push_back(handler);
    handlers_ = std::move(next);
    return handler;
  }

  // Removes the last handler equal to `handler`; nothing when there is none.
  void operator-=(const Handler& handler) {
    std::lock_guard lock(mutex_);
    if (!handlers_) return;
    for (auto it = handlers_->rbegin(); it != handlers_->rend(); ++it) {
      if (*it == handler) {
        auto next = std::make_shared<List>(*handlers_);
        next->erase(next->begin() + (std::distance(it, handlers_->rend()) - 1));
        handlers_ = next->empty() ? nullptr : std::move(next);
        return;
      }
    }
  }

  void Invoke(Args... args) const {
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = handlers_;
    }
    if (!snapshot) return;
    for (const auto& handler : *snapshot) handler(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }

  bool HasSubscribers() const { return Count() > 0; }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return handlers_ ? handlers_->size() : 0;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    handlers_.reset();
  }

 private:
  using List = std::vector<Handler>;
  mutable std::mutex mutex_;
  std::shared_ptr<const List> handlers_;
};

}  // namespace Engine
