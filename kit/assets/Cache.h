// Tamrel::Assets::Cache: the files of the assets cache and their ".meta" records, relative to
// the persistent data folder unless a target folder is given. A file counts as cached only
// when its meta file exists; meta files are written after their content, atomically.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/assets/AssetMetadata.h"
#include "kit/core/files/FileUtility.h"

namespace Tamrel::Assets {

class Cache {
 public:
  static constexpr std::string_view MetaExtension = ".meta";
  static constexpr Utility::TargetDirectory CacheTargetDirectory = Utility::TargetDirectory::PersistentDataPath;
  // Meta files are a few dozen bytes; a larger one is not read.
  static constexpr std::uintmax_t MaxMetaFileBytes = 4096;

  // True when the meta file exists and so does the data file, which is the path followed by
  // the extension the meta file records (none for most resources).
  static bool ContainsFile(const std::string& relativePath);
  // The data file of a cache path: the path plus its recorded extension.
  static std::string GetCachedDataPath(const std::string& relativePath);
  static bool IsCachedVersionUpToDate(const std::string& relativePath, std::uint32_t requiredVersion);
  // The cached path of a URL when its meta file and data file exist; isUpToDate compares the
  // recorded version with `version`.
  static std::optional<std::string> GetCachedFilePathForUrl(std::string_view remoteUrl, std::uint32_t version, bool& isUpToDate);
  // Writes the record of the data file `relativePath` + `fileExtension`, which must exist
  // (InvalidOperationException otherwise);
  // false when the record could not be written.
  static bool CreateFileMeta(const std::string& relativePath, std::uint32_t version, const std::string& mimeType,
                             const std::string& fileExtension);
  static std::optional<AssetMetadata> LoadFileMeta(const std::string& fileMetaPath,
                                                   Utility::TargetDirectory targetDirectory = CacheTargetDirectory);
  static void DeleteFile(const std::string& relativePath, bool deleteEmptyParentDirectories);
  // Moves the data file and its meta file together; nothing unless both exist.
  static void MoveFile(const std::string& oldRelativePath, const std::string& newRelativePath,
                       Utility::TargetDirectory targetDirectory = CacheTargetDirectory);
  // The cached files below a folder: for each readable meta file, its path relative to the
  // persistent data folder without ".meta", followed by the recorded extension.
  static std::vector<std::string> GetFilesInDirectory(const std::string& relativePathToSearch);
  static std::chrono::system_clock::time_point GetLastAccessTimeToFile(const std::string& relativePath,
                                                                       Utility::TargetDirectory targetDirectory = CacheTargetDirectory);
  // Marks the file as read now, also where the file system does not record reads.
  static void TouchAccessTime(const std::string& relativePath, Utility::TargetDirectory targetDirectory = CacheTargetDirectory);

  // The absolute path of a relative one, or none when it would leave its folder.
  static std::optional<std::string> Resolve(const std::string& relativePath, Utility::TargetDirectory targetDirectory = CacheTargetDirectory);
  // Writes `text` to a temporary file beside `absolutePath` and renames it over it.
  static bool WriteAtomically(const std::string& absolutePath, std::string_view text);
};

}  // namespace Tamrel::Assets
