// Loads the logger's configuration node from the application configuration, and re-announces
// it whenever the configuration tree updates the node in place, so that the logger re-reads it.
// The node is shared by all instances. Until the configuration tree provides a node source,
// Load finds no node and the built-in output stays in charge.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kit/core/logger/ILoggerOutputConfigLoader.h"
#include "kit/core/logger/LoggerConfiguratorConfigNode.h"

namespace Tamrel::FilteredLogger {

class LoggerConfiguratorOutputLoader final : public ILoggerOutputConfigLoader {
 public:
  using NodeSource = std::function<std::shared_ptr<LoggerConfiguratorConfigNode>()>;

  ~LoggerConfiguratorOutputLoader() override;

  bool AutogenerateCategories() const override;
  ConfigPtr Load() override;

  // How the node is read from the application configuration (set by the configuration tree).
  static void SetNodeSource(NodeSource source);
  // The node that a loader loaded last, or null.
  static std::shared_ptr<LoggerConfiguratorConfigNode> LoadedNode();

 private:
  void StopListening();

  std::shared_ptr<LoggerConfiguratorConfigNode> listenedNode_;
  std::optional<::Engine::Delegate<>> listener_;
};

}  // namespace Tamrel::FilteredLogger
