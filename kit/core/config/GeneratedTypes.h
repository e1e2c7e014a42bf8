// Classes generated at build time, found by their full dotted name at run time (a stand-in
// for the class registry until it covers generated code).
#pragma once

#include <optional>
#include <string_view>

namespace Tamrel::Utility {

class GeneratedTypes {
 public:
  // The text constant `constant` of the generated class `fullName`; none when either is absent.
  static std::optional<std::string_view> FindConstant(std::string_view fullName, std::string_view constant);
};

}  // namespace Tamrel::Utility
