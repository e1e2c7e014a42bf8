// Ending and cancelling asset requests.
#include "kit/assets/AssetRequest.h"

#include "kit/assets/AssetsRequestStatusCode.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Assets {

// Closes a request with its result, full progress and the Idle state, for failures as well as
// successes. A failure keeps the error and code set beforehand, so these must be set before the
// call; with no error text, both are replaced by the unknown-error pair.
void AssetRequest::Finish(bool success) {
  if (success) {
    isSuccessful_ = true;
    Log::Info("Asset request has been completed.");
  } else {
    isSuccessful_ = false;
    if (error_.empty()) {
      error_ = "Unknown texture request error.";
      statusCode_ = AssetsRequestStatusCode::UnknownError;
      Log::Error("Asset request finished with an unknown error.");
    } else {
      Log::ErrorFormat("Asset request finished with an error: \"{0}\".", error_);
    }
  }
  SetProgress(1.0f);
  isDone_ = true;
  state_ = AssetRequestState::Idle;
}

void AssetRequest::CancelDownload() {
  if (state_ != AssetRequestState::Downloading) {
    Log::Warning("Cannot cancel request which is currently not downloading file.");
    return;
  }
  // Called before the fields below are set, so the client-closed error and code replace anything a
  // failure handler writes during this call.
  if (FileDownloadRequest) FileDownloadRequest->CancelDownload();
  isSuccessful_ = false;
  error_ = "Client closed the request.";
  statusCode_ = AssetsRequestStatusCode::ClientClosedRequest;
  SetProgress(1.0f);
  isDone_ = true;
  state_ = AssetRequestState::Idle;
}

}  // namespace Tamrel::Assets
