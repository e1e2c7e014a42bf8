// Output class, severity mask and category switch of one kind of build (release,
// development, editor) in the logger's configuration node.
#pragma once

#include <string>

#include "kit/core/logger/EngineOutput.h"
#include "kit/core/logger/Severity.h"

namespace Tamrel::FilteredLogger {

struct BuildFilterSettings {
  std::string outputType{EngineOutput::FullName};
  Severity typeFilter = DefaultSeverityMask;
  bool autogenerateCategories = true;

  BuildFilterSettings() = default;
  explicit BuildFilterSettings(Severity filter) : typeFilter(filter) {}
};

}  // namespace Tamrel::FilteredLogger
