// Writes logger messages to standard output, one whole line at a time.
#include "kit/core/logger/ConsoleOutput.h"

#include <cstdio>

namespace Tamrel::FilteredLogger {

void ConsoleOutput::Log(std::string_view message, std::uint32_t priority, Severity severity, const ::Engine::Object*) {
  Log(message, priority, severity);
}

void ConsoleOutput::Log(std::string_view message, std::uint32_t, Severity severity) {
  if (severity != Severity::Info && severity != Severity::Warning && severity != Severity::Error) return;
  // Held across both writes so that lines from different threads never interleave.
  flockfile(stdout);
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  funlockfile(stdout);
}

}  // namespace Tamrel::FilteredLogger
