// Temporary file, flush to disk, rename: the file is never rewritten in place.
#include "ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace ShatterAuthor {
namespace {

// Closes the descriptor and, unless released, removes the temporary file.
class TempFile {
 public:
  TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  // Covers every early return: the descriptor is closed unless Close already did it, and the file
  // is removed unless Keep was called.
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // The descriptor is forgotten before closing, so the destructor cannot close the same number
  // again, even when this close fails.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  // Meant for after the rename, when the temporary name no longer exists.
  void Keep() { kept_ = true; }

 private:
  int fd_;
  std::filesystem::path path_;
  bool kept_ = false;
};

// Reads errno, so it must run before any call that could change it, including the close and unlink
// in TempFile's destructor.
std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string RandomSuffix() {
  std::random_device device;
  constexpr char kHex[] = "0123456789abcdef";
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix.push_back(kHex[device() % 16]);
  return suffix;
}

// write may take only part of the text: if 4 of 10 bytes go out, the loop continues with the other
// 6. An interrupted call is repeated; a result of zero counts as failure, so the loop cannot spin.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool ReplaceFile(const std::filesystem::path& target, std::string_view text, std::string& error) {
  // A bare file name has no parent path; "." keeps the temporary file in the target's folder, as
  // rename cannot cross file systems.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const std::string shown = target.string();
  int fd = -1;
  std::filesystem::path tempPath;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    std::string name(1, '.');
    name += target.filename().string();
    name += ".tmp-";
    name += RandomSuffix();
    tempPath = folder / name;
    // O_EXCL refuses an existing name, and only that refusal leads to another attempt.
    fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = Reason(shown + ": cannot create a temporary file beside it");
    return false;
  }
  TempFile temp(fd, tempPath);
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    ::fchmod(temp.fd(), existing.st_mode & 07777);
  // Flushed before the rename, so the target's name never refers to text that has not reached the
  // disk.
  if (!WriteAll(temp.fd(), text) || ::fsync(temp.fd()) != 0) {
    error = Reason(shown + ": cannot be written");
    return false;
  }
  // Closing can still report a write error, so it happens while the old file is in place.
  if (!temp.Close()) {
    error = Reason(shown + ": cannot be written");
    return false;
  }
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    error = Reason(shown + ": cannot be replaced");
    return false;
  }
  temp.Keep();
  // Make the rename itself durable; a failure here leaves a complete file either way.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace ShatterAuthor
