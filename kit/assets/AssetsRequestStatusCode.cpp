// Messages of the asset request codes and the downloader-code translation.
#include "kit/assets/AssetsRequestStatusCode.h"

#include "kit/core/files/FileDownloaderStatusCode.h"

namespace Tamrel::Assets {

// Turns asset request codes into English messages and maps the file downloader's codes onto them.
// Both methods are plain switches without shared state. A number that comes from the downloader
// has to go through the translation before its message is looked up, because GetMessage knows the
// asset codes alone. A number outside the list gives no message, while an unlisted downloader code
// becomes UnknownError.
std::optional<std::string> AssetsRequestStatusCode::GetMessage(std::int32_t statusCode) {
  switch (statusCode) {
    case Success: return "Loading the resource has loaded successfully.";
    case UnknownError: return "Unknown assets request error.";
    case ResourceSaveFailed: return "Unknown error while saving the resource on disk.";
    case NoSpaceOnDisk: return "Not enough space on disk to save the resource.";
    case ResourceLoadFailed: return "Unknown error while loading the resource to memory.";
    case BadWebRequest: return "Invalid web request. Check settings of the resource variant in the config.";
    case WebRequestCanceled: return "Web request has been cancelled.";
    case AlreadyDownloading: return "Already downloading the assets resource by another request.";
    case ClientClosedRequest: return "Client closed the request.";
    case ServerError: return "Unknown server error.";
    default: return std::nullopt;
  }
}

// The result is one of this struct's own codes, so GetMessage has a text for whatever is returned
// here.
std::int32_t AssetsRequestStatusCode::AnalyzeFileDownloaderStatusCode(std::int32_t code) {
  using Web::FileDownloaderStatusCode;
  switch (code) {
    case FileDownloaderStatusCode::Success: return Success;
    // A failed write and a file already in the way both mean the resource was not stored, so
    // either one gives 100.
    case FileDownloaderStatusCode::FileSaveFailed:
    case FileDownloaderStatusCode::FileAlreadyExist: return ResourceSaveFailed;
    case FileDownloaderStatusCode::NoSpaceOnDisk: return NoSpaceOnDisk;
    case FileDownloaderStatusCode::BadWebRequest: return BadWebRequest;
    case FileDownloaderStatusCode::WebRequestCanceled: return WebRequestCanceled;
    case FileDownloaderStatusCode::ServerError: return ServerError;
    default: return UnknownError;  // UnknownError, Timeout and anything else
  }
}

}  // namespace Tamrel::Assets
