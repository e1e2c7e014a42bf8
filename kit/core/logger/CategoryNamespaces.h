// Which namespace a log call's category starts with, by the folder of the calling file.
// C++ has no reflection of the caller's namespace, so the folder layout stands in for it:
// each folder holds one namespace (see the project layout). Sub-folders inherit the entry of
// the nearest listed parent; files in unlisted folders (the game's own code, tests, tools)
// have no namespace, so their category is the type name alone.
#pragma once

#include <array>
#include <string_view>

namespace Tamrel::FilteredLogger {

struct CategoryNamespace {
  std::string_view folder;  // relative to the project root, without a trailing slash
  std::string_view nameSpace;
};

// Most specific folders first: the first entry that contains the file wins.
inline constexpr std::array<CategoryNamespace, 11> CategoryNamespaces{{
    {"kit/core/logger", "Tamrel.FilteredLogger"},
    {"kit/core/utility", "Tamrel.Utility"},
    {"kit/core/config", "Tamrel.Config"},
    {"kit/core", "Tamrel"},
    {"kit/privacy", "Tamrel.Privacy"},
    {"kit/crosspromo/quib", "Tamrel.CrossPromo.Quib"},
    {"kit/crosspromo", "Tamrel.CrossPromo"},
    {"kit/assets", "Tamrel.Assets"},
    {"kit/facade", "Vantorq.HyperCasual"},
    {"kit/ads", "Vantorq.HyperCasual"},
    {"game/shatter", "Orvane.Shatter"},
}};

// Top-level folders of the project; an absolute path is cut at the first of them.
inline constexpr std::array<std::string_view, 6> ProjectTopFolders{"kit", "game", "apps", "tests", "bench", "platform"};

}  // namespace Tamrel::FilteredLogger
