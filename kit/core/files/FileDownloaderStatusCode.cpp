// Messages of the download status codes and the HTTP status classification.
#include "kit/core/files/FileDownloaderStatusCode.h"

namespace Tamrel::Web {

// Turns download codes into fixed messages and HTTP statuses into those same codes; both are pure
// lookups with no shared state.
std::optional<std::string> FileDownloaderStatusCode::GetMessage(std::int32_t code) {
  switch (code) {
    case Success: return "File has been successfully downloaded.";
    case UnknownError: return "Unknown file downloading error.";
    case Timeout: return "Request timed out.";
    case FileSaveFailed: return "Unknown error while saving file on disk.";
    case NoSpaceOnDisk: return "Not enough space on disk to save file.";
    case FileAlreadyExist:
      return "Destination target file exists. Set OverwriteIfExists to true, if you want to enable file overwrites";
    case BadWebRequest: return "Invalid web request.";
    case WebRequestCanceled: return "Web request has been cancelled.";
    case ServerError: return "Unknown server error.";
    default: return std::nullopt;
  }
}

std::int32_t FileDownloaderStatusCode::AnalyzeHttpStatusCode(long httpStatus) {
  // The bounds rise, so each test relies on the ones before it: 302 and 404 fall through to the
  // 500 bound and give BadWebRequest, 204 gives Success and 503 gives ServerError. Negative values
  // also end here.
  if (httpStatus < 200) return BadWebRequest;
  if (httpStatus < 300) return Success;
  if (httpStatus < 500) return BadWebRequest;
  if (httpStatus < 600) return ServerError;
  return BadWebRequest;
}

}  // namespace Tamrel::Web
