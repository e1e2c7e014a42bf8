// The one configuration loader of the program: the node from the application configuration.
#include "kit/core/logger/LoggerConfiguratorOutputLoader.h"

#include <mutex>

namespace Tamrel::FilteredLogger {
namespace {

// Class-level: one node source and one loaded node for every instance of the loader.
struct SharedState {
  // Guards both fields below. Loaders of different instances, and callers of the static functions,
  // can meet here on different threads.
  std::mutex mutex;
  LoggerConfiguratorOutputLoader::NodeSource source;
  std::shared_ptr<LoggerConfiguratorConfigNode> node;
};

// The function-local static is built on first use, so other static initializers can call this in
// whatever order they run.
SharedState& Shared() {
  static SharedState state;
  return state;
}

}  // namespace

LoggerConfiguratorOutputLoader::~LoggerConfiguratorOutputLoader() { StopListening(); }

void LoggerConfiguratorOutputLoader::SetNodeSource(NodeSource source) {
  const std::lock_guard lock(Shared().mutex);
  Shared().source = std::move(source);
}

std::shared_ptr<LoggerConfiguratorConfigNode> LoggerConfiguratorOutputLoader::LoadedNode() {
  const std::lock_guard lock(Shared().mutex);
  return Shared().node;
}

bool LoggerConfiguratorOutputLoader::AutogenerateCategories() const {
  const auto node = LoadedNode();
  return node && node->CurrentBuildFilterSettings().autogenerateCategories;
}

ILoggerOutputConfigLoader::ConfigPtr LoggerConfiguratorOutputLoader::Load() {
  // Dropping the old subscription first keeps each loader at one listener at most, however often
  // it loads.
  StopListening();
  NodeSource source;
  {
    const std::lock_guard lock(Shared().mutex);
    // The source is copied under the lock but called after it is released. std::mutex is not
    // recursive, so a source that calls LoadedNode would otherwise deadlock.
    source = Shared().source;
  }
  auto node = source ? source() : nullptr;
  {
    const std::lock_guard lock(Shared().mutex);
    Shared().node = node;
  }
  if (node) {
    listenedNode_ = node;
    listener_ = node->UpdatedExternally += [this] {
      // This copy keeps the node alive if a handler calls Load, which resets listenedNode_.
      const ConfigPtr same = listenedNode_;
      LoggerOutputConfigChangedFrom(same, same);
    };
  }
  return node;
}

void LoggerConfiguratorOutputLoader::StopListening() {
  if (listenedNode_ && listener_) listenedNode_->UpdatedExternally -= *listener_;
  listenedNode_.reset();
  listener_.reset();
}

}  // namespace Tamrel::FilteredLogger
