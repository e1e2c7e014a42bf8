// A source of output configuration for the logger. The logger asks each loader once at
// creation and follows its change event afterwards (main thread).
#pragma once

#include <memory>

#include "engine/async/Event.h"
#include "kit/core/logger/ILoggerOutputConfig.h"

namespace Tamrel::FilteredLogger {

class ILoggerOutputConfigLoader {
 public:
  using ConfigPtr = std::shared_ptr<const ILoggerOutputConfig>;

  virtual ~ILoggerOutputConfigLoader() = default;
  // (newConfig, oldConfig); either may be null.
  ::Engine::Event<ConfigPtr, ConfigPtr> LoggerOutputConfigChangedFrom;
  virtual bool AutogenerateCategories() const = 0;
  // The loader's configuration, or null.
  virtual ConfigPtr Load() = 0;
};

}  // namespace Tamrel::FilteredLogger
