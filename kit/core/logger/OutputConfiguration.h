// The logger's record of one active configuration: the configuration, the output writing for
// it, and its categories sorted deepest first without duplicates. The masks are read once when
// the record is made, so threads that log never read the configuration object itself.
#pragma once

#include <memory>
#include <vector>

#include "kit/core/logger/CategoryConfig.h"
#include "kit/core/logger/ILoggerOutput.h"
#include "kit/core/logger/ILoggerOutputConfig.h"

namespace Tamrel::FilteredLogger {

struct OutputConfiguration {
  std::shared_ptr<const ILoggerOutputConfig> config;
  std::shared_ptr<ILoggerOutput> output;
  std::vector<CategoryConfig> sortedCategories;
  Severity typeFilter = DefaultSeverityMask;
  bool disableBuiltInOutput = false;
};

}  // namespace Tamrel::FilteredLogger
