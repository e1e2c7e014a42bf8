// PerRunInstance: the one instance of a stand-in SDK for the running app, made again when another
// run (another persistent folder) asks on the main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/async/MainThreadQueue.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"

namespace Engine {

// Asked on the main thread, the instance follows the running engine's persistent folder (empty
// without an engine); off it, the instance in use is handed out, or one made for no folder.
// `make(folder, onMainThread)` makes an instance.
template <class T>
class PerRunInstance {
 public:
  template <class Make>
  std::shared_ptr<T> Get(Make&& make) {
    std::lock_guard lock(mutex_);
    if (MainThreadQueue::OnMainThread()) {
      Runtime* runtime = Runtime::TryCurrent();
      std::filesystem::path folder = runtime ? std::filesystem::path(runtime->application().persistentDataPath)
                                             : std::filesystem::path();
      if (!instance_ || folder != folder_) {
        instance_ = make(folder, true);
        folder_ = std::move(folder);
      }
    } else if (!instance_) {
      instance_ = make(std::filesystem::path(), false);
    }
    return instance_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<T> instance_;
  std::filesystem::path folder_;
};

}  // namespace Engine
