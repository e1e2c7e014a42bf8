// The stored patch pair: one file replaced atomically, plus reading and repairing the older
// two-file format.
#include "kit/core/config/PatchFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/store/PrefsStore.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/files/FileUtility.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/ComponentHostService.h"

namespace Tamrel::Config {
namespace fs = std::filesystem;
namespace {

// Writes and flushes `contents` to `path` durably; the error text on failure.
std::optional<std::string> WriteDurably(const fs::path& path, std::string_view contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::string(std::strerror(errno));
  std::string_view rest = contents;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return reason;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(fd) != 0) {
    const std::string reason = std::strerror(errno);
    ::close(fd);
    return reason;
  }
  if (::close(fd) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

// Makes the renames and removals in `folder` survive a power loss.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += std::string(suffix);
  return result;
}

std::optional<std::string> ReadText(const fs::path& path) {
  try {
    return Utility::FileUtility::ReadTextFile(path.string(), Utility::TargetDirectory::Global);
  } catch (const std::exception& error) {
    Log::ErrorFormat("Cannot read {0}: {1}", path.filename().string(), error.what());
    return std::nullopt;
  }
}

bool IsFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

fs::path PatchFiles::PathOf(std::string_view name) {
  if (Engine::Application::PersistentDataPath().empty()) return {};
  return Utility::FileUtility::GetGlobalPathToFile(std::string(name), Utility::TargetDirectory::PersistentDataPath);
}

void PatchFiles::Recover() {
  const fs::path pair = PathOf(PairFileName);
  if (pair.empty()) return;
  RemoveQuietly(WithSuffix(pair, TemporarySuffix));
  if (IsFile(pair)) {
    // The pair was stored in the current format; the older files are what it replaced.
    for (const auto name : {PatchFileName, CounterPatchFileName}) {
      const fs::path path = PathOf(name);
      for (const fs::path& file : {path, WithSuffix(path, TemporarySuffix), WithSuffix(path, BackupSuffix)}) RemoveQuietly(file);
    }
  } else {
    RecoverPreviousFormat();
  }
  SyncFolder(pair.parent_path());
}

// The previous format wrote both temporaries (counter-patch first, each flushed), linked the
// old files to backups, renamed the counter-patch, then the patch, and removed the backups.
void PatchFiles::RecoverPreviousFormat() {
  const fs::path counter = PathOf(CounterPatchFileName);
  const fs::path patch = PathOf(PatchFileName);
  const fs::path counterTemporary = WithSuffix(counter, TemporarySuffix);
  const fs::path patchTemporary = WithSuffix(patch, TemporarySuffix);
  const fs::path counterBackup = WithSuffix(counter, BackupSuffix);
  const fs::path patchBackup = WithSuffix(patch, BackupSuffix);
  std::error_code error;
  // The counter-patch was replaced but the patch was not: the old counter-patch belongs to the
  // patch still in place.
  if (!fs::exists(counterTemporary, error) && IsFile(patchTemporary) && IsFile(counterBackup)) {
    fs::rename(counterBackup, counter, error);
    if (error) Log::ErrorFormat("Cannot restore {0}: {1}", CounterPatchFileName, error.message());
  }
  for (const fs::path& file : {counterTemporary, patchTemporary, counterBackup, patchBackup}) RemoveQuietly(file);
  // A counter-patch without its patch undoes nothing.
  if (!IsFile(patch)) RemoveQuietly(counter);
}

std::optional<PatchPair> PatchFiles::Load() {
  const fs::path pairPath = PathOf(PairFileName);
  if (pairPath.empty()) return std::nullopt;
  if (IsFile(pairPath)) {
    const auto text = ReadText(pairPath);
    try {
      if (text) {
        auto pair = ::Engine::JsonUtility::FromJson<PatchPair>(*text);
        if (!pair.patch.empty()) return pair;
      }
    } catch (const std::invalid_argument&) {
    }
    Log::ErrorFormat("The stored patch {0} is damaged and was removed; the shipped configuration is used.", PairFileName);
    RemoveQuietly(pairPath);
    return std::nullopt;
  }
  const fs::path patchPath = PathOf(PatchFileName);
  if (!IsFile(patchPath)) return std::nullopt;
  PatchPair pair;
  pair.patch = ReadText(patchPath).value_or("");
  pair.counterPatch = IsFile(PathOf(CounterPatchFileName)) ? ReadText(PathOf(CounterPatchFileName)).value_or("") : "";
  pair.id = ::Engine::PlayerPrefs::GetString(ConfigTools::LastPatchIdKey);
  pair.configHash = ::Engine::PlayerPrefs::GetString(ConfigTools::PatchedConfigHashKey);
  return pair;
}

bool PatchFiles::Save(const PatchPair& pair) {
  const fs::path path = PathOf(PairFileName);
  if (path.empty()) {
    Log::ErrorFormat("Cannot store {0}: the persistent data folder is not known", PairFileName);
    return false;
  }
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  const fs::path temporary = WithSuffix(path, TemporarySuffix);
  if (const auto failure = WriteDurably(temporary, ::Engine::JsonUtility::ToJson(pair))) {
    Log::ErrorFormat("Cannot store {0}: {1}. The stored patch was kept as it was.", PairFileName, *failure);
    RemoveQuietly(temporary);
    return false;
  }
  fs::rename(temporary, path, error);
  if (error) {
    Log::ErrorFormat("Cannot replace {0}: {1}. The stored patch was kept as it was.", PairFileName, error.message());
    RemoveQuietly(temporary);
    return false;
  }
  SyncFolder(path.parent_path());
  // The pair file now stands for the stored patch; files of the previous format would only
  // confuse a reader. Recover() removes them too, should this be interrupted.
  for (const auto name : {PatchFileName, CounterPatchFileName}) RemoveQuietly(PathOf(name));
  return true;
}

void PatchFiles::Clear() {
  for (const auto name : {PairFileName, PatchFileName, CounterPatchFileName}) {
    const fs::path path = PathOf(name);
    if (path.empty()) return;
    std::error_code error;
    fs::remove(path, error);
    if (error) Log::ErrorFormat("Cannot delete {0}: {1}", name, error.message());
  }
  SyncFolder(PathOf(PairFileName).parent_path());
}

}  // namespace Tamrel::Config
