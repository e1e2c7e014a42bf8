// The logger configurator as a core service: started first, so that every later service logs
// through the configured filters; it reports the node the logger's loader read.
#pragma once

#include <memory>
#include <string>

#include "kit/core/logger/LoggerConfiguratorConfigNode.h"
#include "kit/core/services/CoreService.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace Tamrel::FilteredLoggerConfigurator {

class LoggerConfiguratorService final : public AsyncCoreService, public virtual ILoggerConfiguratorService {
 public:
  using AsyncCoreService::Deinitialize;
  using AsyncCoreService::Initialize;
  static constexpr std::string_view FullName = "Tamrel.FilteredLoggerConfigurator.LoggerConfiguratorService";

  std::string FullTypeName() const override { return std::string(FullName); }
  // The node the logger's loader loaded last; null before the first load.
  std::shared_ptr<FilteredLogger::LoggerConfiguratorConfigNode> LoggerOutputConfig() const;

 protected:
  void Initialize(std::function<void(bool)> callback) override { callback(true); }
  void Deinitialize(std::function<void()> callback) override { callback(); }
};

}  // namespace Tamrel::FilteredLoggerConfigurator
