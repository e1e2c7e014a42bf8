// The kit's HTTP client: time-outs, the last response and its status.
#include "kit/core/files/CoreWebClient.h"

namespace Tamrel::Web {

using ::Engine::Net::HttpRequest;
using ::Engine::Net::HttpResponse;

// Sends file downloads through the HTTP client and keeps the last response for status queries.
// DownloadFileAsync builds on MakeRequest, swaps in its own completion handler and stores the
// transfer that CancelAsync and IsBusy use. That transfer and the kept response are guarded by one
// mutex. A timeout of zero or less becomes the default.
CoreWebClient::CoreWebClient(std::int32_t timeoutMilliseconds)
    : timeout(timeoutMilliseconds > 0 ? timeoutMilliseconds : DefaultTimeout) {}

HttpRequest CoreWebClient::MakeRequest(const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.connectTimeout = std::chrono::milliseconds(timeout);
  request.stallTimeout = std::chrono::milliseconds(timeout);
  request.onComplete = [this](const HttpResponse& response) { Keep(response); };
  return request;
}

void CoreWebClient::Keep(const HttpResponse& response) {
  std::lock_guard lock(mutex_);
  lastResponse_ = response;
  lastResponse_->body.clear();  // only the status and headers are kept
}

void CoreWebClient::DownloadFileAsync(const std::string& url, const std::string& path, std::function<void(int)> progressChanged,
                                      std::function<void(const HttpResponse&)> completed) {
  HttpRequest request = MakeRequest(url);
  request.destinationFile = path;
  if (progressChanged) {
    request.onProgress = [progressChanged = std::move(progressChanged)](const ::Engine::Net::TransferProgress& p) {
      progressChanged(p.Percentage());
    };
  }
  // This replaces the handler from MakeRequest, so Keep has to be called here; it runs first, so
  // the callback can already read the new status.
  request.onComplete = [this, completed = std::move(completed)](const HttpResponse& response) {
    Keep(response);
    if (completed) completed(response);
  };
  // Sent before the lock is taken, because a completion calls Keep, which needs the same mutex.
  auto transfer = client_.Send(std::move(request));
  std::lock_guard lock(mutex_);
  download_ = std::move(transfer);
}

void CoreWebClient::CancelAsync() {
  std::lock_guard lock(mutex_);
  if (download_) download_->Cancel();
}

bool CoreWebClient::IsBusy() const {
  std::lock_guard lock(mutex_);
  return download_ && download_->IsBusy();
}

std::int32_t CoreWebClient::StatusCode() const {
  std::lock_guard lock(mutex_);
  // Without a kept HTTP reply the result is 400, which callers cannot tell from a real 400.
  if (!lastResponse_ || !lastResponse_->HasHttpResponse()) return 400;
  return static_cast<std::int32_t>(lastResponse_->statusCode);
}

}  // namespace Tamrel::Web
