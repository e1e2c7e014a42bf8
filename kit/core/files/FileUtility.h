// Tamrel::Utility::FileUtility: every file access of the kit, with paths relative to the
// application's folders; files shipped inside the application package are read through the
// Java bridge and can't be changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tamrel::Utility {

enum class TargetDirectory { Global = 0, DataPath = 1, PersistentDataPath = 2, Cache = 3, StreamingAssets = 4 };

class FileUtility {
 public:
  // Global: the path as it is. Other folders: the folder joined with the path, which must stay
  // inside it (ArgumentException otherwise). StreamingAssets: "jar:file://{package}!/assets/...".
  // An unknown folder raises ArgumentOutOfRangeException for "targetDirectory".
  static std::string GetGlobalPathToFile(const std::string& relativeFilePath, TargetDirectory targetDirectory);

  static bool FileExists(const std::string& relativePath, TargetDirectory targetDirectory);
  static std::optional<std::vector<std::uint8_t>> ReadBinaryFile(const std::string& relativePath, TargetDirectory targetDirectory);
  static std::optional<std::string> ReadTextFile(const std::string& relativePath, TargetDirectory targetDirectory);
  static bool WriteBinaryFile(const std::string& relativePath, std::span<const std::uint8_t> data, TargetDirectory targetDirectory);
  static bool WriteTextFile(const std::string& relativePath, std::string_view data, TargetDirectory targetDirectory);
  static void DeleteFile(const std::string& relativePath, TargetDirectory targetDirectory);
  static void MoveFile(const std::string& oldRelativePath, const std::string& newRelativePath, TargetDirectory targetDirectory);
  static bool CreateDirectory(const std::string& relativePath, TargetDirectory targetDirectory);

  // The package path with the package's file name before ".apk" replaced by "base".
  static std::string WithBasePackageName(const std::string& path);
};

}  // namespace Tamrel::Utility
