// The preferred sheet's identifier.
#include "kit/core/utility/GoogleSheetsCache.h"

namespace Tamrel::Utility {

// Finds the preferred sheet's name and returns the identifier stored at the same index.
std::string GoogleSheetsCache::PreferredSheetGuid() const {
  if (!sheetsNames || !sheetsGuids) return {};
  for (std::size_t i = 0; i < sheetsNames->size(); ++i) {
    // The index check keeps a shorter sheetsGuids from being read past its end.
    if ((*sheetsNames)[i] == preferredSheet && i < sheetsGuids->size()) return (*sheetsGuids)[i];
  }
  return {};
}

}  // namespace Tamrel::Utility
