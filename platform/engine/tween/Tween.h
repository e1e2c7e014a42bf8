// Tweens: values that run from where they are to an end value over a duration, eased, with
// delays, loops and callbacks, advanced by the TweenRunner once per frame after the routines.
//
//   using namespace Engine;
//   Tween::Move(transform, target, 0.25f).SetEase(Tween::Ease::Linear).OnComplete([&] { Arrived(); });
//   Tween::FillAmount(image, 1.0f, 3.0f).SetEase(Tween::Ease::Linear).OnUpdate([&] { Tick(); });
//   Tween::Sequence seq = Tween::NewSequence();
//   seq.Append(Tween::Scale(transform, 0.8f, 0.2f)).AppendCallback(Pressed).Append(Tween::Scale(transform, 1.0f, 0.1f));
//   seq.OnComplete(Done);
//
// Rules:
// - The default ease is OutQuad. Scaled frame time unless SetUpdate(true) asks for unscaled.
// - The start value is read when the tween starts, that is when its delay is over (not when
//   it is created), so a tween queued behind another starts from where the other left off.
// - A tween that ends in a frame sets exactly its end value and calls OnComplete in that frame.
// - A tween linked to a scene object (every shortcut is; To() via SetTarget) stops without any
//   callback once the object is destroyed.
// - Kill() stops where it stands; Kill(true) jumps to the end and calls OnComplete.
// - A tween added to a sequence is driven by it; sequence steps run in the order they were
//   added and callbacks at a step's end fire in the frame the step ends.
// Handles are cheap to copy; a handle to a finished tween reads !IsActive() and ignores calls.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/SequenceCore.h"
#include "engine/tween/TweenCore.h"
#include "engine/tween/TweenRunner.h"

namespace Engine::Tween {

class Sequence;

// A handle to one tween.
class Tweener {
 public:
  Tweener() = default;
  explicit Tweener(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}

  Tweener& SetEase(Ease ease) { return Set([&](detail::Core& c) { c.ease = ease; }); }
  Tweener& SetDelay(float seconds) { return Set([&](detail::Core& c) { c.delay = seconds > 0.0f ? seconds : 0.0f; }); }
  // Number of runs (-1 forever); Yoyo runs every other loop backwards.
  Tweener& SetLoops(int loops, LoopType type = LoopType::Restart) {
    return Set([&](detail::Core& c) {
      c.loops = loops == 0 ? 1 : loops;
      c.loopType = type;
    });
  }
  // True: unscaled frame time (runs while Time::timeScale is 0).
  Tweener& SetUpdate(bool unscaledTime) { return Set([&](detail::Core& c) { c.unscaled = unscaledTime; }); }
  // Links the tween to a scene object: it stops silently once the object is destroyed.
  Tweener& SetTarget(const Object* target) {
    return Set([&](detail::Core& c) { c.target = target ? target->lifeToken() : nullptr; });
  }
  Tweener& OnUpdate(std::function<void()> callback) {
    return Set([&](detail::Core& c) { c.onUpdate = std::move(callback); });
  }
  Tweener& OnComplete(std::function<void()> callback) {
    return Set([&](detail::Core& c) { c.onComplete = std::move(callback); });
  }

  void Kill(bool complete = false) {
    if (!core_) return;
    if (complete)
      core_->Complete();
    else
      core_->Kill();
  }
  // Neither finished nor killed (a tween waiting out its delay is active).
  bool IsActive() const { return core_ && !core_->IsDone(); }
  bool IsComplete() const { return core_ && core_->state() == detail::Core::State::Completed; }
  float Duration() const { return core_ ? core_->duration : 0.0f; }
  explicit operator bool() const { return static_cast<bool>(core_); }

  const std::shared_ptr<detail::Core>& core() const { return core_; }

 private:
  template <class F>
  Tweener& Set(F&& change) {
    if (core_ && !core_->IsDone()) change(*core_);
    return *this;
  }
  std::shared_ptr<detail::Core> core_;
};

// A handle to a sequence of tweens, intervals and callbacks on one timeline.
class Sequence {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::SequenceCore> core) : core_(std::move(core)) {}

  // Places the tween at the end of the timeline.
  Sequence& Append(const Tweener& tween) { return Set([&](auto& c) { c.Append(tween.core()); }); }
  Sequence& Append(const Sequence& other) { return Set([&](auto& c) { c.Append(other.core_); }); }
  // Runs the tween together with the item appended last (from the same start time).
  Sequence& Join(const Tweener& tween) { return Set([&](auto& c) { c.Join(tween.core()); }); }
  Sequence& Insert(float time, const Tweener& tween) { return Set([&](auto& c) { c.Insert(time, tween.core()); }); }
  Sequence& AppendInterval(float seconds) { return Set([&](auto& c) { c.AppendInterval(seconds); }); }
  Sequence& AppendCallback(std::function<void()> callback) {
    return Set([&](auto& c) { c.AppendCallback(std::move(callback)); });
  }
  Sequence& InsertCallback(float time, std::function<void()> callback) {
    return Set([&](auto& c) { c.InsertCallback(time, std::move(callback)); });
  }
  Sequence& SetDelay(float seconds) { return Set([&](auto& c) { c.delay = seconds > 0.0f ? seconds : 0.0f; }); }
  Sequence& SetUpdate(bool unscaledTime) { return Set([&](auto& c) { c.unscaled = unscaledTime; }); }
  Sequence& OnUpdate(std::function<void()> callback) {
    return Set([&](auto& c) { c.onUpdate = std::move(callback); });
  }
  Sequence& OnComplete(std::function<void()> callback) {
    return Set([&](auto& c) { c.onComplete = std::move(callback); });
  }

  // Kill(true) completes every step in order, fires the pending callbacks, then OnComplete.
  void Kill(bool complete = false) {
    if (!core_) return;
    if (complete)
      core_->Complete();
    else
      core_->Kill();
  }
  bool IsActive() const { return core_ && !core_->IsDone(); }
  bool IsComplete() const { return core_ && core_->state() == detail::Core::State::Completed; }
  // Length of the timeline in seconds, without the delay.
  float Duration() const { return core_ ? static_cast<float>(core_->length()) : 0.0f; }
  explicit operator bool() const { return static_cast<bool>(core_); }

 private:
  template <class F>
  Sequence& Set(F&& change) {
    if (core_ && !core_->IsDone()) change(*core_);
    return *this;
  }
  std::shared_ptr<detail::SequenceCore> core_;
};

namespace detail {

template <class T>
T Lerp(const T& from, const T& to, float t) {
  if constexpr (std::is_same_v<T, Quaternion>)
    return glm::slerp(from, to, t);
  else
    return from * (1.0f - t) + to * t;  // exactly `from` at 0 and `to` at 1
}

// A tween of one value through a getter and a setter, stored without type erasure.
template <class T, class Get, class Set>
class ValueCore final : public Core {
 public:
  ValueCore(Get get, Set set, T end) : get_(std::move(get)), set_(std::move(set)), start_(end), end_(end) {}

 protected:
  void OnStart() override { start_ = get_(); }
  void Apply(float eased) override { set_(Lerp(start_, end_, eased)); }
  void ApplyEnd() override { set_(end_); }

 private:
  Get get_;
  Set set_;
  T start_;
  T end_;
};

// Registers a new tween with the running engine's runner.
template <class C>
std::shared_ptr<C> Start(std::shared_ptr<C> core, float duration, const Object* target) {
  core->duration = duration > 0.0f ? duration : 0.0f;
  if (target) core->target = target->lifeToken();
  TweenRunner::Current().Add(core);
  return core;
}

}  // namespace detail

// Tweens the value read by `getter` to `end` over `duration` seconds, writing it through
// `setter`. T is float, Vector2, Vector3, Vector4 or Quaternion (slerped).
template <class T, class Get, class Set>
  requires std::is_invocable_r_v<T, Get&> && std::is_invocable_v<Set&, const T&>
Tweener To(Get getter, Set setter, const T& end, float duration) {
  auto core = std::make_shared<detail::ValueCore<T, Get, Set>>(std::move(getter), std::move(setter), end);
  return Tweener(detail::Start(std::move(core), duration, nullptr));
}

// An empty sequence, registered with the runner; it starts in the frame it is advanced first.
Sequence NewSequence();

}  // namespace Engine::Tween
