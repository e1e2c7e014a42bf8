// The program's logger configuration loaders.
#include "kit/core/logger/LoggerOutputInitializer.h"

#include "kit/core/logger/LoggerConfiguratorOutputLoader.h"

namespace Tamrel::FilteredLogger {

std::vector<Logger::LoaderFactory> LoggerOutputInitializer::ProgramLoaders() {
  return {[] { return std::make_unique<LoggerConfiguratorOutputLoader>(); }};
}

}  // namespace Tamrel::FilteredLogger
