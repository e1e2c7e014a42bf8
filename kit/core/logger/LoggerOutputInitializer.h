// The configuration loaders of this program, which the logger asks for configuration at
// creation. C++ cannot list the classes that implement an interface, so they are listed here.
#pragma once

#include <vector>

#include "kit/core/logger/Logger.h"

namespace Tamrel::FilteredLogger {

class LoggerOutputInitializer {
 public:
  static std::vector<Logger::LoaderFactory> ProgramLoaders();
};

}  // namespace Tamrel::FilteredLogger
