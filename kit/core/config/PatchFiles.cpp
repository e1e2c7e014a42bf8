// Reading, atomically replacing and removing the stored patch files.
#include "kit/core/config/PatchFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/runtime/Application.h"
#include "kit/core/logger/Log.h"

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
  const std::string& folder = ::Engine::Application::persistentDataPath();
  if (folder.empty()) return {};
  return fs::path(folder) / fs::path(std::string(name)).filename();
}

bool PatchFiles::Exists(std::string_view name) {
  const fs::path path = PathOf(name);
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

std::optional<std::string> PatchFiles::Read(std::string_view name) {
  const fs::path path = PathOf(name);
  if (path.empty()) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return std::move(contents).str();
}

bool PatchFiles::WriteAll(const std::vector<std::pair<std::string_view, std::string_view>>& files) {
  std::vector<std::pair<fs::path, fs::path>> written;  // temporary, final
  const auto discard = [&] {
    std::error_code ignored;
    for (const auto& [temporary, final] : written) fs::remove(temporary, ignored);
  };
  for (const auto& [name, contents] : files) {
    const fs::path path = PathOf(name);
    if (path.empty()) {
      Log::ErrorFormat("Cannot store {0}: the persistent data folder is not known", name);
      discard();
      return false;
    }
    std::error_code folderError;
    fs::create_directories(path.parent_path(), folderError);
    const fs::path temporary = TemporaryOf(path);
    written.emplace_back(temporary, path);
    if (const auto failure = WriteDurably(temporary, contents)) {
      Log::ErrorFormat("Cannot store {0}: {1}. The stored patch was kept as it was.", name, *failure);
      discard();
      return false;
    }
  }
  // Every temporary file is complete; only now replace the old files.
  for (const auto& [temporary, final] : written) {
    std::error_code error;
    fs::rename(temporary, final, error);
    if (error) {
      Log::ErrorFormat("Cannot replace {0}: {1}", final.filename().string(), error.message());
      discard();
      return false;
    }
  }
  return true;
}

void PatchFiles::Remove(std::string_view name) {
  const fs::path path = PathOf(name);
  if (path.empty()) return;
  std::error_code error;
  fs::remove(path, error);
  if (error) Log::ErrorFormat("Cannot delete {0}: {1}", name, error.message());
}

}  // namespace Tamrel::Config
