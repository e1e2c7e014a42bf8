// Where accepted messages are written. The text is exactly the caller's message; an output
// adds nothing but what its destination adds. Called from any thread that logs.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/core/logger/Severity.h"

namespace Engine {
class Object;
}

namespace Tamrel::FilteredLogger {

class ILoggerOutput {
 public:
  virtual ~ILoggerOutput() = default;
  virtual void Log(std::string_view message, std::uint32_t priority, Severity severity, const ::Engine::Object* context) = 0;
  virtual void Log(std::string_view message, std::uint32_t priority, Severity severity) = 0;
};

}  // namespace Tamrel::FilteredLogger
