// Engine::Net::DownloadFile: the file a response body streams into. The body goes to a fresh
// temporary file beside the destination, which replaces the destination only once complete, so
// a broken or cancelled transfer never leaves a truncated file where a whole one is expected.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace Engine::Net {

class DownloadFile {
 public:
  explicit DownloadFile(std::string destination) : destination_(std::move(destination)) {}
  // Removes the temporary file unless it was committed.
  ~DownloadFile() { Discard(); }
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Creates the temporary file. A destination that exists but is no regular file (a device, a
  // pipe) can't be replaced and is written in place. 0, or the errno value.
  int Open();
  int Write(const char* data, std::size_t size);
  // Flushes the temporary file to disk, renames it over the destination and syncs the folder.
  int Commit();
  // Closes and removes the temporary file; the destination stays as it was.
  void Discard();

  const std::string& destination() const { return destination_; }
  // Empty while nothing is open, and when the destination is written in place.
  const std::string& temporary() const { return temporary_; }

 private:
  std::string destination_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace Engine::Net
