// Local asset paths of an ad and the readiness they imply.
#include "kit/crosspromo/AdData.h"

namespace Tamrel::CrossPromo {

// Keeps an ad's two local paths behind one mutex: the getters return copies made under the lock,
// and an asset counts as ready when it has no remote URL or its local path has been filled in.
std::string AdData::LocalContentAssetUrl() const {
  const std::lock_guard lock(pathsMutex_);
  return localContentAssetUrl_;
}

std::string AdData::LocalHostAssetUrl() const {
  const std::lock_guard lock(pathsMutex_);
  return localHostAssetUrl_;
}

void AdData::SetLocalContentAssetUrl(std::string path) {
  const std::lock_guard lock(pathsMutex_);
  localContentAssetUrl_ = std::move(path);
}

void AdData::SetLocalHostAssetUrl(std::string path) {
  const std::lock_guard lock(pathsMutex_);
  localHostAssetUrl_ = std::move(path);
}

// The getter takes pathsMutex_ itself, so call this without holding it.
bool AdData::HostAssetReady() const { return remoteHostAssetUrl.empty() || !LocalHostAssetUrl().empty(); }

bool AdData::ContentAssetReady() const { return remoteContentAssetUrl.empty() || !LocalContentAssetUrl().empty(); }

}  // namespace Tamrel::CrossPromo
