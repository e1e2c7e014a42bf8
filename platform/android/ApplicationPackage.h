// Reading files out of the application package: a zip archive or, on desktops, a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Android {

class ApplicationPackage {
 public:
  // The bytes of `entry` ("assets/Core/config.json") in the package at `packagePath`, or none
  // when the package or the entry is missing. An entry that would leave the package (an
  // absolute path, "..") is never read.
  static std::optional<std::vector<char>> Read(const std::string& packagePath, std::string_view entry);
  // The entry in a normal form ("a/b"), or none when it is not a plain relative path.
  static std::optional<std::string> NormalEntry(std::string_view entry);
};

}  // namespace Android
