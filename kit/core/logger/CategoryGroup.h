// A named list of category filters in the logger's configuration node; the flags serve
// configuration-editing tools only.
#pragma once

#include <string>
#include <vector>

#include "kit/core/logger/CategoryConfig.h"

namespace Tamrel::FilteredLogger {

struct CategoryGroup {
  bool disableNameChanges = false;
  bool disableCategoriesChanges = false;
  std::string name = "New Group";
  std::vector<CategoryConfig> categories;
};

}  // namespace Tamrel::FilteredLogger
