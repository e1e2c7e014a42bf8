// Bundle requests: progress and end events.
#include "kit/assets/BundleRequest.h"

#include "kit/assets/AssetsRequestStatusCode.h"

namespace Tamrel::Assets {

// Turns state changes into events: progress is stored before ProgressUpdated fires, and Finished
// follows the base class's Finish, or a cancel that leaves the status at ClientClosedRequest.
void BundleRequest::SetProgress(float progress) {
  progress_ = progress;
  ProgressUpdated(*this);
}

void BundleRequest::Finish(bool success) {
  AssetRequest::Finish(success);
  Finished(*this);
}

void BundleRequest::CancelDownload() {
  AssetRequest::CancelDownload();
  if (StatusCode() == AssetsRequestStatusCode::ClientClosedRequest) Finished(*this);
}

}  // namespace Tamrel::Assets
