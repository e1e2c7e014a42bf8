// Cache files, meta records, clean-up walks and access times.
#include "kit/assets/Cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <system_error>

#include "kit/assets/AssetsUtility.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Assets {
namespace fs = std::filesystem;
using Utility::TargetDirectory;

namespace {

// Keeps cache entries made of two files: the content and a small JSON meta record that holds its
// version, MIME type and extension. Most calls take the entry's path without the content's
// extension, read the record to learn it, and then look at the content. Relative paths go through
// Resolve first, and a path it rejects is treated like a missing file. Content has to be in place
// before CreateFileMeta writes the record, since the record is what makes an entry count as
// cached.
bool IsRegularFile(const std::optional<std::string>& path) {
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

// The meta file named after the file without its extension.
std::string MetaWithoutExtension(const std::string& relativePath) {
  // stem() drops only the last extension, so "Temp/logo_12.png" leads to the record of
  // "Temp/logo_12".
  const fs::path path(relativePath);
  return (path.parent_path() / path.stem()).generic_string() + std::string(Cache::MetaExtension);
}

void RemoveLogged(const std::optional<std::string>& path, const std::string& relativePath) {
  if (!path) return;
  std::error_code ec;
  if (!fs::is_regular_file(*path, ec)) return;
  // remove() also returns false without an error when the file has just vanished; testing ec keeps
  // that case from being logged.
  if (!fs::remove(*path, ec) && ec) Log::WarningFormat("Error while deleting file '{0}', because of I/O Exception.", relativePath);
}

}  // namespace

std::optional<std::string> Cache::Resolve(const std::string& relativePath, TargetDirectory targetDirectory) {
  // An embedded NUL would end the path early once it is passed on as a C string, so the system
  // would open a different file from the one named here.
  if (relativePath.find('\0') != std::string::npos) return std::nullopt;
  try {
    return Utility::FileUtility::GetGlobalPathToFile(relativePath, targetDirectory);
  } catch (const ArgumentException&) {
    // Turns a refused path into an empty result, so callers handle it with the same test as a
    // missing file. Other exceptions still pass through.
    return std::nullopt;
  }
}

bool Cache::WriteAtomically(const std::string& absolutePath, std::string_view text) {
  // The temporary file sits beside its target, which keeps both in one directory for the rename.
  // Readers of the target then see either the old text or the complete new one.
  const std::string temporary = absolutePath + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Buffered data may fail only when it is written out, for example on a full disk, so flush
    // before testing the stream. Leaving the block then closes the file ahead of the rename.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, absolutePath, ec);
  if (!ec) return true;
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return false;
}

std::string Cache::GetCachedDataPath(const std::string& relativePath) {
  const auto metadata = LoadFileMeta(relativePath + std::string(MetaExtension));
  // The extension is appended exactly as recorded: "AssetBundles/ui/hd" with ".png" gives
  // "AssetBundles/ui/hd.png". Without a readable record the path comes back unchanged.
  return metadata ? relativePath + metadata->fileExtension : relativePath;
}

bool Cache::ContainsFile(const std::string& relativePath) {
  // Only the existence of the record is tested here, not its text. If it can't be read, the second
  // test looks for content under the bare path.
  return IsRegularFile(Resolve(relativePath + std::string(MetaExtension))) && IsRegularFile(Resolve(GetCachedDataPath(relativePath)));
}

bool Cache::IsCachedVersionUpToDate(const std::string& relativePath, std::uint32_t requiredVersion) {
  if (!ContainsFile(relativePath)) return false;
  const auto metadata = LoadFileMeta(relativePath + std::string(MetaExtension));
  // Still reachable after ContainsFile, which accepts a record that exists but can't be read.
  if (!metadata) {
    Log::WarningFormat("Checking version of file {0}, but it does not exist!", relativePath);
    return false;
  }
  if (requiredVersion < metadata->fileVersion) {
    Log::WarningFormat("Cached resource '{0}' version is higher than required. It can cause unexpected error in future updates.",
                       relativePath);
  }
  // A newer copy is good enough: with 3 required, a cached 5 logs the warning and passes, while a
  // cached 2 fails.
  return metadata->fileVersion >= requiredVersion;
}

std::optional<std::string> Cache::GetCachedFilePathForUrl(std::string_view remoteUrl, std::uint32_t version, bool& isUpToDate) {
  // Set first, so the early return below also leaves the caller with a definite false.
  isUpToDate = false;
  std::optional<AssetMetadata> metadata;
  const std::string path = AssetsUtility::GetTemporaryCachePathForUrl(remoteUrl, metadata);
  if (!metadata || !IsRegularFile(Resolve(path))) return std::nullopt;
  if (metadata->fileVersion > version) {
    Log::WarningFormat("Cached resource for URL '{0}' version is higher than required. It can cause unexpected error in future updates.",
                       std::string(remoteUrl));
  }
  // An outdated copy still returns its path; the caller has to look at isUpToDate to tell it from
  // a current one.
  isUpToDate = metadata->fileVersion >= version;
  return path;
}

bool Cache::CreateFileMeta(const std::string& relativePath, std::uint32_t version, const std::string& mimeType,
                           const std::string& fileExtension) {
  if (!IsRegularFile(Resolve(relativePath + fileExtension))) {
    throw InvalidOperationException("Meta file cannot be created for non existing file: \"" + relativePath + "\".");
  }
  // The record's name leaves out the content's extension, because readers must find the record
  // before they know that extension.
  const auto meta = Resolve(relativePath + std::string(MetaExtension));
  return meta && WriteAtomically(*meta, AssetMetadata(version, mimeType, fileExtension).ToJson());
}

std::optional<AssetMetadata> Cache::LoadFileMeta(const std::string& fileMetaPath, TargetDirectory targetDirectory) {
  const auto path = Resolve(fileMetaPath, targetDirectory);
  std::error_code ec;
  if (!IsRegularFile(path)) return std::nullopt;
  const auto size = fs::file_size(*path, ec);
  // The size is checked before the buffer is allocated, so an oversized file costs no memory and
  // counts as having no record.
  if (ec || size > MaxMetaFileBytes) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // A read that comes up short, say because the file shrank after its size was taken, is rejected
  // and not parsed in part.
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return AssetMetadata::FromJson(text);
}

void Cache::DeleteFile(const std::string& relativePath, bool deleteEmptyParentDirectories) {
  const std::string meta = relativePath + std::string(MetaExtension);
  // Accepts both path forms. For "Temp/logo_12" the record is found directly; for
  // "Temp/logo_12.png", the form GetFilesInDirectory returns, the extension has to be dropped
  // first.
  if (IsRegularFile(Resolve(meta))) {
    // The record goes before the content, so a deletion cut short leaves content without a record,
    // which ContainsFile reports as not cached.
    RemoveLogged(Resolve(meta), meta);
  } else {
    RemoveLogged(Resolve(MetaWithoutExtension(relativePath)), MetaWithoutExtension(relativePath));
  }
  RemoveLogged(Resolve(relativePath), relativePath);
  if (!deleteEmptyParentDirectories) return;
  // Climbs from the file's folder and stops at the first one that isn't empty or can't be removed.
  // The loop ends when the relative path runs out, so the target directory itself stays.
  for (fs::path folder = fs::path(relativePath).parent_path(); !folder.empty(); folder = folder.parent_path()) {
    const auto absolute = Resolve(folder.generic_string());
    std::error_code ec;
    if (!absolute || !fs::is_directory(*absolute, ec) || !fs::is_empty(*absolute, ec) || ec) break;
    if (!fs::remove(*absolute, ec) || ec) break;
  }
}

void Cache::MoveFile(const std::string& oldRelativePath, const std::string& newRelativePath, TargetDirectory targetDirectory) {
  const std::string metaSuffix(MetaExtension);
  // The record is read first because the content's old and new paths both need its extension.
  const auto metadata = LoadFileMeta(oldRelativePath + metaSuffix, targetDirectory);
  const std::string extension = metadata ? metadata->fileExtension : std::string();
  const auto from = Resolve(oldRelativePath + extension, targetDirectory);
  const auto fromMeta = Resolve(oldRelativePath + metaSuffix, targetDirectory);
  const auto to = Resolve(newRelativePath + extension, targetDirectory);
  const auto toMeta = Resolve(newRelativePath + metaSuffix, targetDirectory);
  // Both files must exist; half an entry is left where it is, without a log line.
  if (!IsRegularFile(from) || !IsRegularFile(fromMeta) || !to || !toMeta) return;
  std::error_code ec;
  // An error here is not examined, because the rename below then fails too and reports it.
  fs::create_directories(fs::path(*to).parent_path(), ec);
  // The content first, its record last: a move cut short leaves no record for a missing file.
  fs::rename(*from, *to, ec);
  if (ec) {
    Log::WarningFormat("Error while moving file '{0}', because of I/O Exception.", oldRelativePath);
    return;
  }
  fs::rename(*fromMeta, *toMeta, ec);
  if (ec) Log::WarningFormat("Error while moving file '{0}', because of I/O Exception.", oldRelativePath + metaSuffix);
}

std::vector<std::string> Cache::GetFilesInDirectory(const std::string& relativePathToSearch) {
  std::vector<std::string> files;
  const auto root = Resolve(relativePathToSearch);
  const auto base = Resolve("");
  std::error_code ec;
  if (!root || !base || !fs::is_directory(*root, ec)) return files;
  // Both sides are normalized before they are compared, since lexically_relative works on the text
  // of the paths and not on the disk.
  const fs::path basePath = fs::path(*base).lexically_normal();
  // Each increment overwrites ec, so a failed check on one entry skips just that entry, while a
  // failed increment ends the walk with what was found so far.
  for (auto it = fs::recursive_directory_iterator(*root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Links are skipped and not entered, so the listing stays inside the searched folder.
    if (it->is_symlink(ec)) {
      it.disable_recursion_pending();
      continue;
    }
    // extension() yields only the part from the last dot, so this comparison needs MetaExtension
    // to be a single suffix with its dot.
    if (!it->is_regular_file(ec) || it->path().extension() != MetaExtension) continue;
    const std::string relativeMeta = it->path().lexically_normal().lexically_relative(basePath).generic_string();
    if (it->file_size(ec) == 0 || ec) continue;
    const auto metadata = LoadFileMeta(relativeMeta);
    if (!metadata) continue;
    // Swaps the record's suffix for the content's extension. The content itself isn't checked, so
    // a listed file may be missing.
    files.push_back(relativeMeta.substr(0, relativeMeta.size() - MetaExtension.size()) + metadata->fileExtension);
  }
  return files;
}

std::chrono::system_clock::time_point Cache::GetLastAccessTimeToFile(const std::string& relativePath, TargetDirectory targetDirectory) {
  const auto path = Resolve(relativePath, targetDirectory);
  struct stat status {};
  // A missing or refused file gives the clock's epoch, which makes it look older than any file in
  // real use.
  if (!path || ::stat(path->c_str(), &status) != 0) return {};
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(status.st_atim.tv_sec) + std::chrono::nanoseconds(status.st_atim.tv_nsec)));
}

void Cache::TouchAccessTime(const std::string& relativePath, TargetDirectory targetDirectory) {
  const auto path = Resolve(relativePath, targetDirectory);
  if (!path) return;
  // Sets the access time to now and leaves the modification time alone. It is set explicitly
  // because mounts with relatime or noatime don't update it on every read.
  const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
  ::utimensat(AT_FDCWD, path->c_str(), times, 0);
}

}  // namespace Tamrel::Assets
