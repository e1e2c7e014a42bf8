// Text-only logging entry points with priority 0, for callers that hold a plain text
// callback (for example an event subscription) rather than calling the facade directly.
#pragma once

#include <string_view>

#include "kit/core/logger/Log.h"

namespace Tamrel {

class LogEvents {
 public:
  static void Info(std::string_view message, const Log::CallSite& site = Log::CallSite::Here()) { Log::Info(message, FilteredLogger::Logger::DefaultPriority, site); }
  static void Warning(std::string_view message, const Log::CallSite& site = Log::CallSite::Here()) { Log::Warning(message, FilteredLogger::Logger::DefaultPriority, site); }
  static void Error(std::string_view message, const Log::CallSite& site = Log::CallSite::Here()) { Log::Error(message, FilteredLogger::Logger::DefaultPriority, site); }
};

}  // namespace Tamrel
