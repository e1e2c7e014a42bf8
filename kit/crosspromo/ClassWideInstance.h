// The one controller instance of a class that receives the Java side's callbacks. Callbacks run
// under a shared lock, so a controller is not cleared (and destroyed) while one is dispatched.
// Do not deinitialize the controller from inside a callback.
#pragma once

#include <mutex>
#include <shared_mutex>

namespace Tamrel::CrossPromo {

template <class T>
class ClassWideInstance {
 public:
  static void Set(T* instance) {
    const std::unique_lock lock(mutex_);
    instance_ = instance;
  }
  // Clears the instance if it is still `instance`.
  static void Clear(const T* instance) {
    const std::unique_lock lock(mutex_);
    if (instance_ == instance) instance_ = nullptr;
  }
  // Calls `use` with the instance; false when none is set.
  template <class F>
  static bool With(F&& use) {
    const std::shared_lock lock(mutex_);
    if (!instance_) return false;
    use(*instance_);
    return true;
  }

 private:
  static inline std::shared_mutex mutex_;
  static inline T* instance_ = nullptr;
};

}  // namespace Tamrel::CrossPromo
