// The stored patch files: read and removed through the file utility, replaced as a set.
#include "kit/core/config/PatchFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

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

fs::path TemporaryOf(const fs::path& path) {
  fs::path temporary = path;
  temporary += std::string(PatchFiles::TemporarySuffix);
  return temporary;
}

}  // namespace

fs::path PatchFiles::PathOf(std::string_view name) {
  if (Engine::Application::PersistentDataPath().empty()) return {};
  return Utility::FileUtility::GetGlobalPathToFile(fs::path(std::string(name)).filename().string(),
                                                  Utility::TargetDirectory::PersistentDataPath);
}

bool PatchFiles::Exists(std::string_view name) {
  return !PathOf(name).empty() && Utility::FileUtility::FileExists(std::string(name), Utility::TargetDirectory::PersistentDataPath);
}

std::optional<std::string> PatchFiles::Read(std::string_view name) {
  if (PathOf(name).empty()) return std::nullopt;
  try {
    return Utility::FileUtility::ReadTextFile(std::string(name), Utility::TargetDirectory::PersistentDataPath);
  } catch (const std::exception& error) {
    Log::ErrorFormat("Cannot read {0}: {1}", name, error.what());
    return std::nullopt;
  }
}

bool PatchFiles::WriteAll(const std::vector<std::pair<std::string_view, std::string_view>>& files) {
  struct File {
    fs::path temporary, final, backup;
    bool hadOld = false, replaced = false;
  };
  std::vector<File> written;
  // Puts back every file already replaced and drops the temporaries and backups.
  const auto undo = [&] {
    std::error_code ignored;
    for (const File& f : written) {
      if (f.replaced) {
        if (f.hadOld)
          fs::rename(f.backup, f.final, ignored);
        else
          fs::remove(f.final, ignored);
      }
      fs::remove(f.temporary, ignored);
      fs::remove(f.backup, ignored);
    }
  };
  for (const auto& [name, contents] : files) {
    const fs::path path = PathOf(name);
    if (path.empty()) {
      Log::ErrorFormat("Cannot store {0}: the persistent data folder is not known", name);
      undo();
      return false;
    }
    std::error_code folderError;
    fs::create_directories(path.parent_path(), folderError);
    written.push_back({TemporaryOf(path), path, fs::path(path).concat(".old"), false, false});
    if (const auto failure = WriteDurably(written.back().temporary, contents)) {
      Log::ErrorFormat("Cannot store {0}: {1}. The stored patch was kept as it was.", name, *failure);
      undo();
      return false;
    }
  }
  // Every temporary file is complete. The old files stay reachable through a second link
  // until all are replaced, so a failure part-way puts every one of them back.
  for (File& f : written) {
    std::error_code ignored, error;
    fs::remove(f.backup, ignored);
    f.hadOld = fs::is_regular_file(f.final, ignored);
    if (f.hadOld) fs::create_hard_link(f.final, f.backup, error);
    if (error) {
      Log::ErrorFormat("Cannot store {0}: {1}. The stored patch was kept as it was.", f.final.filename().string(),
                       error.message());
      undo();
      return false;
    }
  }
  for (File& f : written) {
    std::error_code error;
    fs::rename(f.temporary, f.final, error);
    if (error) {
      Log::ErrorFormat("Cannot replace {0}: {1}. The stored patch was kept as it was.", f.final.filename().string(),
                       error.message());
      undo();
      return false;
    }
    f.replaced = true;
  }
  std::error_code ignored;
  for (const File& f : written) fs::remove(f.backup, ignored);
  return true;
}

void PatchFiles::Remove(std::string_view name) {
  if (PathOf(name).empty()) return;
  try {
    Utility::FileUtility::DeleteFile(std::string(name), Utility::TargetDirectory::PersistentDataPath);
  } catch (const std::exception& error) {
    Log::ErrorFormat("Cannot delete {0}: {1}", name, error.what());
  }
}

}  // namespace Tamrel::Config
