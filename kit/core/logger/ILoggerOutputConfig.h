// What an output configuration supplies to the logger: optional category filters, a severity
// mask for the whole output, the output class, and whether the built-in output steps aside
// while it is active. Configurations are compared by identity.
#pragma once

#include <string>
#include <vector>

#include "kit/core/logger/CategoryConfig.h"
#include "kit/core/logger/LoggerOutputType.h"
#include "kit/core/logger/Severity.h"

namespace Tamrel::FilteredLogger {

class ILoggerOutputConfig {
 public:
  virtual ~ILoggerOutputConfig() = default;
  // Null when the configuration has no category filters.
  virtual const std::vector<CategoryConfig>* Categories() const = 0;
  virtual Severity TypeFilter() const = 0;
  virtual LoggerOutputType OutputProviderType() const = 0;
  virtual bool DisableBuiltInOutput() const = 0;
  // Dotted full name of the configuration's class, for the logger's warnings.
  virtual std::string FullTypeName() const;
};

}  // namespace Tamrel::FilteredLogger
