// The built-in configuration: everything to the engine's log (the output class can be changed),
// no categories, and it never disables itself.
#pragma once

#include "kit/core/logger/EngineOutput.h"
#include "kit/core/logger/ILoggerOutputConfig.h"

namespace Tamrel::FilteredLogger {

class DefaultOutputConfig final : public ILoggerOutputConfig {
 public:
  const std::vector<CategoryConfig>* Categories() const override { return nullptr; }
  Severity TypeFilter() const override { return DefaultSeverityMask; }
  LoggerOutputType OutputProviderType() const override { return outputProviderType_; }
  void SetOutputProviderType(LoggerOutputType type) { outputProviderType_ = std::move(type); }
  bool DisableBuiltInOutput() const override { return false; }

 private:
  LoggerOutputType outputProviderType_ = LoggerOutputType::Of<EngineOutput>();
};

}  // namespace Tamrel::FilteredLogger
