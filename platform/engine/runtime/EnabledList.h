// EnabledList<T>: a runtime subsystem listing the enabled components of one type in the order
// they were enabled, for systems that read them every frame (the renderer's canvases and
// particle systems) instead of walking every object of the world. Components call Enabled and
// Disabled from their OnEnable and OnDisable.
#pragma once

#include <vector>

#include "engine/runtime/Runtime.h"

namespace Engine {

template <class T>
class EnabledList final : public RuntimeSubsystem {
 public:
  explicit EnabledList(Runtime&) {}

  // The list of `runtime` (made on first use).
  static const std::vector<T*>& Of(Runtime& runtime) { return runtime.Subsystem<EnabledList>().items_; }
  static void Enabled(T& item) { Runtime::Current().Subsystem<EnabledList>().items_.push_back(&item); }
  static void Disabled(T& item) {
    if (auto* list = Runtime::Current().FindSubsystem<EnabledList>()) std::erase(list->items_, &item);
  }

 private:
  std::vector<T*> items_;
};

}  // namespace Engine
