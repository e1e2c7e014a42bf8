// A record of a spreadsheet's sheet names and identifiers, with the sheet to prefer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tamrel::Utility {

struct GoogleSheetsCache {
  std::string url;
  std::optional<std::vector<std::string>> sheetsNames;
  std::optional<std::vector<std::string>> sheetsGuids;  // parallel to sheetsNames
  std::string preferredSheet;

  // The identifier of the first sheet named `preferredSheet` that has one; empty otherwise.
  std::string PreferredSheetGuid() const;
};

}  // namespace Tamrel::Utility
