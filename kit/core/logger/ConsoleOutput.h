// Output to the process's standard output: one line per Info, Warning or Error message, with
// no severity marker; other severities write nothing. Priority and context are not used.
#pragma once

#include <string_view>

#include "kit/core/logger/ILoggerOutput.h"

namespace Tamrel::FilteredLogger {

class ConsoleOutput final : public ILoggerOutput {
 public:
  static constexpr std::string_view FullName = "Tamrel.FilteredLogger.ConsoleOutput";

  void Log(std::string_view message, std::uint32_t priority, Severity severity, const ::Engine::Object* context) override;
  void Log(std::string_view message, std::uint32_t priority, Severity severity) override;
};

}  // namespace Tamrel::FilteredLogger
