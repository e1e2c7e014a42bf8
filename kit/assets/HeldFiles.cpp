// Counted holds on cache paths.
#include "kit/assets/HeldFiles.h"

namespace Tamrel::Assets {

HeldFiles::Token HeldFiles::Hold(const std::string& relativePath) {
  {
    std::lock_guard lock(mutex_);
    ++held_[relativePath];
  }
  std::weak_ptr<HeldFiles> owner = weak_from_this();
  return Token(nullptr, [owner, relativePath](void*) {
    if (const auto files = owner.lock()) files->Release(relativePath);
  });
}

bool HeldFiles::IsHeld(const std::string& relativePath) const {
  std::lock_guard lock(mutex_);
  // A held path covers itself and its extended forms ("a" covers "a.png" and "a.meta").
  for (const auto& [path, count] : held_) {
    if (relativePath.compare(0, path.size(), path) != 0) continue;
    if (relativePath.size() == path.size() || relativePath[path.size()] == '.') return true;
  }
  return false;
}

void HeldFiles::Release(const std::string& relativePath) {
  std::lock_guard lock(mutex_);
  if (const auto it = held_.find(relativePath); it != held_.end() && --it->second == 0) held_.erase(it);
}

}  // namespace Tamrel::Assets
