// The stored remote patch files in the persistent data folder, read and removed through the
// kit's file utility. Writes go to temporary files flushed to disk and then renamed over the old
// ones, so a crash never leaves half a file, and a failure part-way puts the old files back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tamrel::Config {

class PatchFiles {
 public:
  static constexpr std::string_view TemporarySuffix = ".tmp";

  // The file `name` in the persistent data folder; empty when the folder is not known.
  static std::filesystem::path PathOf(std::string_view name);
  static bool Exists(std::string_view name);
  // The contents; none when the file is missing or unreadable.
  static std::optional<std::string> Read(std::string_view name);
  // Writes every (name, contents) pair or, on failure, none of them (after an error log);
  // the previous files stay as they were.
  static bool WriteAll(const std::vector<std::pair<std::string_view, std::string_view>>& files);
  static void Remove(std::string_view name);
};

}  // namespace Tamrel::Config
