// The logger's settings in the application configuration: per-build filter settings and the
// category filters, merged into one list. Reading it from the configuration tree is the tree's
// job; this is the record and its rules. Always disables the built-in output while active.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/async/Event.h"
#include "kit/core/logger/BuildFilterSettings.h"
#include "kit/core/logger/CategoryGroup.h"
#include "kit/core/logger/ILoggerOutputConfig.h"

namespace Tamrel::FilteredLogger {

class LoggerConfiguratorConfigNode : public ILoggerOutputConfig {
 public:
  static constexpr std::string_view DefaultFileName = "Logger Config Node";

  BuildFilterSettings releaseBuildFilterSettings{Severity::Warning | Severity::Error};
  BuildFilterSettings devBuildFilterSettings;
  BuildFilterSettings editorFilterSettings;
  CategoryGroup predefinedCategories{false, true, "Predefined Categories", {}};
  std::vector<CategoryConfig> customCategories;
  std::vector<CategoryGroup> groupedCategories;
  // The merged list, built on first use of Categories() and kept.
  mutable std::optional<std::vector<CategoryConfig>> allCategories;

  // Raised by the configuration tree after it changed this node in place.
  ::Engine::Event<> UpdatedExternally;

  // Release settings in a release build, development settings otherwise.
  const BuildFilterSettings& CurrentBuildFilterSettings() const;

  const std::vector<CategoryConfig>* Categories() const override;
  Severity TypeFilter() const override { return CurrentBuildFilterSettings().typeFilter; }
  LoggerOutputType OutputProviderType() const override;
  bool DisableBuiltInOutput() const override { return true; }
  std::string FullTypeName() const override { return "Tamrel.FilteredLogger.LoggerConfiguratorConfigNode"; }
};

}  // namespace Tamrel::FilteredLogger
