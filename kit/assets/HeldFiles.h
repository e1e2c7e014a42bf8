// Tamrel::Assets::HeldFiles: the cache paths that running requests are writing or reading, so
// that the cache clean-up leaves them alone. A hold lasts as long as its token. Thread-safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Tamrel::Assets {

class HeldFiles : public std::enable_shared_from_this<HeldFiles> {
 public:
  using Token = std::shared_ptr<void>;

  // Holds `relativePath` (and the path followed by an extension, such as ".png" or
  // ".meta") until the token goes.
  Token Hold(const std::string& relativePath);
  bool IsHeld(const std::string& relativePath) const;

 private:
  void Release(const std::string& relativePath);

  mutable std::mutex mutex_;
  std::map<std::string, int> held_;
};

}  // namespace Tamrel::Assets
