// One category filter of an output configuration: a dotted path (namespace, namespace.type or
// namespace.type.method), the severities it lets through and the lowest priority it accepts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kit/core/logger/Severity.h"

namespace Tamrel::FilteredLogger {

struct CategoryConfig {
  std::string category;
  Severity logTypeFilter = DefaultSeverityMask;
  std::uint32_t minimumPriority = 0;
  bool readOnlyCategory = false;  // for configuration-editing tools; the logger ignores it

  static constexpr Severity EvaluateSeverityFilter(bool logInfo, bool logWarning, bool logError) {
    Severity mask = Severity::None;
    if (logInfo) mask |= Severity::Info;
    if (logWarning) mask |= Severity::Warning;
    if (logError) mask |= Severity::Error;
    return mask;
  }
  // Flags in the order info, warning, error.
  static constexpr Severity EvaluateSeverityFilter(const std::array<bool, 3>& flags) {
    return EvaluateSeverityFilter(flags[0], flags[1], flags[2]);
  }
};

}  // namespace Tamrel::FilteredLogger
