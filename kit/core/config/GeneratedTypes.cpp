// The table of generated classes and their text constants.
#include "kit/core/config/GeneratedTypes.h"

#include <array>

#include "generated/ConfigHash.h"

namespace Tamrel::Utility {
namespace {

// Finds a generated class's text constant by scanning a table built at compile time for an exact
// match on both type and constant name. A miss yields nullopt, which ConfigTools::GetConfigHash
// turns into an empty hash.
struct GeneratedConstant {
  std::string_view type;
  std::string_view name;
  std::string_view value;
};

constexpr std::array kConstants = {
    GeneratedConstant{Data::Config::ConfigHash::FullName, "HashValue", Data::Config::ConfigHash::HashValue},
};

}  // namespace

std::optional<std::string_view> GeneratedTypes::FindConstant(std::string_view fullName, std::string_view constant) {
  for (const auto& entry : kConstants) {
    if (entry.type == fullName && entry.name == constant) return entry.value;
  }
  return std::nullopt;
}

}  // namespace Tamrel::Utility
