// One ad of a placement queue, made from a waterfall entry. The local asset paths are filled in
// by the download manager (under its own lock) when the files arrive.
#pragma once

#include <mutex>
#include <string>

namespace Tamrel::CrossPromo {

class AdData {
 public:
  std::string internalIdentifier;
  std::string name;
  std::string remoteHostAssetUrl;
  std::string remoteContentAssetUrl;
  std::string impressionUrl;
  std::string clickUrl;
  std::string creationId;
  std::string mediaType;
  std::string appStoreProductPageId;
  std::string alternativeClickUrl;

  // Thread-safe reads and writes of the local paths: the download manager writes them on the
  // thread a download finishes on while queues read them on the caller's.
  std::string LocalContentAssetUrl() const;
  std::string LocalHostAssetUrl() const;
  void SetLocalContentAssetUrl(std::string path);
  void SetLocalHostAssetUrl(std::string path);

  // Nothing to download, or downloaded.
  bool HostAssetReady() const;
  bool ContentAssetReady() const;

 private:
  mutable std::mutex pathsMutex_;
  std::string localContentAssetUrl_;
  std::string localHostAssetUrl_;
};

}  // namespace Tamrel::CrossPromo
