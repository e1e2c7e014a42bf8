// Reads the logger's configuration node from the application configuration and hands it to the
// logger's configuration loader. Called once at start-up, before the first log call that should
// honour the configured filters.
#pragma once

#include <string_view>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/logger/LoggerConfiguratorConfigNode.h"

namespace Tamrel::Config {

template <>
struct ConfigRecordTraits<FilteredLogger::CategoryConfig> {
  static constexpr std::string_view TypeName = "Tamrel.FilteredLogger.CategoryConfig";
  static auto Fields() {
    using R = FilteredLogger::CategoryConfig;
    return std::tuple{Field("category", &R::category), Field("logTypeFilter", &R::logTypeFilter),
                      Field("minimumPriority", &R::minimumPriority), Field("readOnlyCategory", &R::readOnlyCategory)};
  }
};

template <>
struct ConfigRecordTraits<FilteredLogger::CategoryGroup> {
  static constexpr std::string_view TypeName = "Tamrel.FilteredLogger.CategoryGroup";
  static auto Fields() {
    using R = FilteredLogger::CategoryGroup;
    return std::tuple{Field("disableNameChanges", &R::disableNameChanges),
                      Field("disableCategoriesChanges", &R::disableCategoriesChanges), Field("name", &R::name),
                      Field("categories", &R::categories)};
  }
};

template <>
struct ConfigRecordTraits<FilteredLogger::BuildFilterSettings> {
  static constexpr std::string_view TypeName = "Tamrel.FilteredLogger.BuildFilterSettings";
  static auto Fields() {
    using R = FilteredLogger::BuildFilterSettings;
    return std::tuple{Field("outputType", &R::outputType), Field("typeFilter", &R::typeFilter),
                      Field("autogenerateCategories", &R::autogenerateCategories)};
  }
};

template <>
struct ConfigRecordTraits<FilteredLogger::LoggerConfiguratorConfigNode> {
  static constexpr std::string_view TypeName = "Tamrel.FilteredLogger.LoggerConfiguratorConfigNode";
  static constexpr std::string_view Key = "LoggerConfiguratorConfigNode";
  static auto Fields() {
    using R = FilteredLogger::LoggerConfiguratorConfigNode;
    return std::tuple{Field("releaseBuildFilterSettings", &R::releaseBuildFilterSettings),
                      Field("devBuildFilterSettings", &R::devBuildFilterSettings),
                      Field("editorFilterSettings", &R::editorFilterSettings),
                      Field("predefinedCategories", &R::predefinedCategories),
                      Field("customCategories", &R::customCategories),
                      Field("groupedCategories", &R::groupedCategories)};
  }
  // The merged category list was built from the old values.
  static void OnUpdatedExternally(FilteredLogger::LoggerConfiguratorConfigNode& node) { node.allCategories.reset(); }
};

// Makes the logger's loader read its node from ConfigTools::LoadConfig().
void ConnectLoggerConfigurator();

}  // namespace Tamrel::Config
