// An observable value cell: an assignment reports whether it changed the value, and the change
// event is raised by the owner when it chooses (the property tree raises it after a whole update).
#pragma once

#include <utility>

#include "engine/async/Event.h"

namespace Tamrel {

template <class T>
class SmartProperty {
 public:
  SmartProperty() = default;
  explicit SmartProperty(T value) : value_(std::move(value)) {}
  SmartProperty(const SmartProperty&) = delete;
  SmartProperty& operator=(const SmartProperty&) = delete;

  const T& Value() const { return value_; }
  // True when the value changed; raises Changed only when `raiseEvent` is set.
  bool SetValue(T value, bool raiseEvent = false) {
    if (value == value_) return false;
    value_ = std::move(value);
    if (raiseEvent) RaiseChanged();
    return true;
  }
  void RaiseChanged() { Changed(value_); }

  ::Engine::Event<const T&> Changed;

 private:
  T value_{};
};

}  // namespace Tamrel
