// A sequence's timeline: tweens and callbacks placed at times, driven from one clock.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/TweenCore.h"

namespace Engine::Tween::detail {

class SequenceCore final : public Core {
 public:
  SequenceCore() { ease = Ease::Linear; }

  void Append(std::shared_ptr<Core> tween);
  void Join(std::shared_ptr<Core> tween);
  void Insert(double time, std::shared_ptr<Core> tween);
  void AppendInterval(double seconds) { length_ += seconds > 0.0 ? seconds : 0.0; UpdateDuration(); }
  void AppendCallback(std::function<void()> callback) { InsertCallback(length_, std::move(callback)); }
  void InsertCallback(double time, std::function<void()> callback);
  double length() const { return length_; }

 protected:
  bool Progress(double position) override;
  void FinishNow() override;

 private:
  struct Item {
    double start = 0.0;
    std::shared_ptr<Core> tween;     // null for a callback
    std::function<void()> callback;  // fired once, when the clock reaches `start`
    bool fired = false;
  };
  void Place(double start, std::shared_ptr<Core> tween);
  void UpdateDuration() { duration = static_cast<float>(length_); }

  std::vector<Item> items_;
  double length_ = 0.0;
  double lastAppendStart_ = 0.0;
};

}  // namespace Engine::Tween::detail
