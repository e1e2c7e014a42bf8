// The download manager's files through the assets service's temporary resources (resource
// version 1). The assets service runs on the main thread; the download manager calls this there.
#pragma once

#include "kit/crosspromo/AssetsDownloadManager.h"

namespace Tamrel::CrossPromo {

class AssetsServiceDownloads final : public ITemporaryResourceDownloads {
 public:
  void DownloadTemporaryResource(const std::string& url, std::int32_t resourceVersion,
                                 std::function<void(const std::string& remoteUrl, const std::string& localPath)> succeeded,
                                 std::function<void(const std::string& remoteUrl)> failed) override;

  // The assets service's downloads when the core has an assets service, else null: an
  // assets service that offers the operation itself, or the kit's own through this adapter.
  static ITemporaryResourceDownloads* Find();
};

}  // namespace Tamrel::CrossPromo
