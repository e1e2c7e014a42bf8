// Rules of the logger's configuration node.
#include "kit/core/logger/LoggerConfiguratorConfigNode.h"

namespace Tamrel::FilteredLogger {

const BuildFilterSettings& LoggerConfiguratorConfigNode::CurrentBuildFilterSettings() const {
#ifdef NDEBUG
  // Chosen at compile time, and both the severity mask and the output type follow it.
  return releaseBuildFilterSettings;
#else
  return devBuildFilterSettings;
#endif
}

const std::vector<CategoryConfig>* LoggerConfiguratorConfigNode::Categories() const {
  if (!allCategories) {
    // Merge order matters when a category repeats: the logger keeps the first, so a predefined
    // "Net" wins over a custom one, and a custom one over a grouped one.
    std::vector<CategoryConfig> all(predefinedCategories.categories);
    all.insert(all.end(), customCategories.begin(), customCategories.end());
    for (const auto& group : groupedCategories) all.insert(all.end(), group.categories.begin(), group.categories.end());
    allCategories = std::move(all);
  }
  // Points into this node, so it is valid only while the node and its merged list remain.
  return &*allCategories;
}

LoggerOutputType LoggerConfiguratorConfigNode::OutputProviderType() const {
  return LoggerOutputType::FromName(CurrentBuildFilterSettings().outputType);
}

}  // namespace Tamrel::FilteredLogger
