// The logger configurator service's view of the loaded node.
#include "kit/core/logger/LoggerConfiguratorService.h"

#include "kit/core/logger/LoggerConfiguratorOutputLoader.h"

namespace Tamrel::FilteredLoggerConfigurator {

std::shared_ptr<FilteredLogger::LoggerConfiguratorConfigNode> LoggerConfiguratorService::LoggerOutputConfig() const {
  return FilteredLogger::LoggerConfiguratorOutputLoader::LoadedNode();
}

}  // namespace Tamrel::FilteredLoggerConfigurator
