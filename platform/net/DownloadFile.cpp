// Temporary download files beside their destination: created exclusively, renamed when complete.
#include "net/DownloadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

namespace Engine::Net {
namespace {

constexpr int kNameAttempts = 16;

std::string RandomSuffix() {
  std::random_device device;
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", device(), device());
  return text;
}

bool IsSpecialFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Makes a rename in `folder` survive a power loss. Folders that can't be synced are left as they are.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int DownloadFile::Open() {
  if (IsOpen()) return 0;
  if (IsSpecialFile(destination_)) {
    fd_ = ::open(destination_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd_ >= 0 ? 0 : errno;
  }
  // Each transfer gets a name of its own, so two downloads to one destination never share a file.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = destination_ + ".part-" + RandomSuffix();
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      temporary_ = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int DownloadFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int DownloadFile::Commit() {
  if (!IsOpen()) return EBADF;
  if (temporary_.empty()) {
    const int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
  }
  int result = ::fsync(fd_) == 0 ? 0 : errno;
  if (::close(fd_) != 0 && result == 0) result = errno;
  fd_ = -1;
  if (result == 0 && ::rename(temporary_.c_str(), destination_.c_str()) != 0) result = errno;
  if (result != 0) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return result;
  }
  temporary_.clear();
  SyncFolder(std::filesystem::path(destination_).parent_path());
  return 0;
}

void DownloadFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace Engine::Net
