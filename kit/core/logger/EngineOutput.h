// Output to the engine's log, at the level matching the severity (Info -> Log, Warning ->
// LogWarning, Error -> LogError); other severities write nothing. The priority is not used.
#pragma once

#include <string_view>

#include "kit/core/logger/ILoggerOutput.h"

namespace Tamrel::FilteredLogger {

class EngineOutput final : public ILoggerOutput {
 public:
  static constexpr std::string_view FullName = "Tamrel.FilteredLogger.EngineOutput";

  void Log(std::string_view message, std::uint32_t priority, Severity severity, const ::Engine::Object* context) override;
  void Log(std::string_view message, std::uint32_t priority, Severity severity) override;
};

}  // namespace Tamrel::FilteredLogger
