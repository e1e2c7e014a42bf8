// Temporary resources of the assets service for the cross-promotion download manager.
#include "kit/crosspromo/AssetsServiceDownloads.h"

#include "engine/async/MainThreadQueue.h"
#include "kit/assets/AssetsService.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace Tamrel::CrossPromo {

// Bridges the download manager's interface to the assets service. Find chooses the provider for a
// download, and DownloadTemporaryResource posts the request to the main-thread queue, looks the
// service up there and turns its request objects back into plain URL and path strings for the
// manager's callbacks.
void AssetsServiceDownloads::DownloadTemporaryResource(const std::string& url, std::int32_t resourceVersion,
                                                       std::function<void(const std::string&, const std::string&)> succeeded,
                                                       std::function<void(const std::string&)> failed) {
  ::Engine::MainThreadQueue::Dispatch([url, resourceVersion, succeeded = std::move(succeeded), failed = std::move(failed)] {
    // Looked up when the queued step runs, since the service may have changed since Find was
    // called. If it is gone, the request ends through the failure callback, so the caller still
    // gets an answer.
    auto* assets = dynamic_cast<Assets::AssetsService*>(Core::GetService<Assets::IAssetsService>());
    if (!assets) return failed(url);
    assets->DownloadTemporaryResource(
        url, static_cast<std::uint32_t>(resourceVersion), {},
        [succeeded](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request) {
          succeeded(request->FileUrl(), request->DestinationPath());
        },
        [failed](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request) { failed(request->FileUrl()); });
  });
}

ITemporaryResourceDownloads* AssetsServiceDownloads::Find() {
  auto* assets = Core::GetService<Assets::IAssetsService>();
  if (!assets) return nullptr;
  // A service that implements the interface itself wins over the adapter. Other types than
  // AssetsService get null, because the adapter's own cast would fail for them.
  if (auto* own = dynamic_cast<ITemporaryResourceDownloads*>(assets)) return own;
  if (dynamic_cast<Assets::AssetsService*>(assets) == nullptr) return nullptr;
  static AssetsServiceDownloads adapter;
  // The adapter has no fields, so one static instance serves every caller; callers must not delete
  // it.
  return &adapter;
}

}  // namespace Tamrel::CrossPromo
