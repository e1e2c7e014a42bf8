// HTTP downloads into cache files and the classification of their outcome.
#include "kit/assets/AssetDownload.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <system_error>

#include "engine/async/MainThreadQueue.h"
#include "kit/core/files/FileDownloaderStatusCode.h"

namespace Tamrel::Assets {
namespace fs = std::filesystem;
using Web::FileDownloaderStatusCode;
using ::Engine::Net::TransferError;

namespace {
// Runs one HTTP transfer into a file and turns its outcome into a status code, an error text and
// one closing event. Start prepares the folder and sends the request; the transfer's worker thread
// then reports progress and completion, which OnComplete classifies. The early failures and
// OnComplete all end in Finish, which records the result once under the mutex. Post then carries
// the events to the main thread, guarded by a token that expires with the object.
constexpr std::int32_t kDefaultTimeout = 60000;
constexpr const char* kDiskFullError = "There is no space on the disk to download the file";
constexpr const char* kCanceledError = "Request has been cancelled.";

// A used-up quota (EDQUOT) counts as a full disk, since the file cannot grow in either case.
bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }
}  // namespace

AssetDownload::AssetDownload(std::string url, std::string destinationFile, std::int32_t timeout)
    : url_(std::move(url)),
      destination_(std::move(destinationFile)),
      timeout_(timeout > 0 ? timeout : kDefaultTimeout),
      queue_(::Engine::MainThreadQueue::Current()) {}

AssetDownload::~AssetDownload() {
  // Events already queued for the main thread find alive_ expired.
  alive_.reset();
  // The token is reset before this call, so a completion brought on by the cancel finds it expired
  // and raises no event.
  if (transfer_) transfer_->Cancel();
}

// Queues the work when called off the main thread, and otherwise runs it at once, as it also does
// when there is no queue. The closure carries its own copy of the weak token, so the check does
// not touch the object, which may be gone by then.
void AssetDownload::Post(std::function<void()> work) {
  auto guarded = [alive = aliveToken_, work = std::move(work)] {
    if (alive.lock()) work();
  };
  if (queue_ && !queue_->IsMainThread()) {
    queue_->Post(std::move(guarded));
  } else {
    guarded();
  }
}

void AssetDownload::Start() {
  {
    std::lock_guard lock(mutex_);
    if (started_ || done_) return;
    started_ = true;
  }
  // Failures found here raise Failed before Start returns when Start runs on the main thread, so
  // handlers must be attached beforehand.
  if (destination_.empty()) return Finish(false, "The download has no usable destination.", FileDownloaderStatusCode::FileSaveFailed);
  std::error_code ec;
  // A bare file name has an empty parent path and needs no folder. Folders that already exist are
  // not an error.
  if (const fs::path parent = fs::path(destination_).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
  if (ec) {
    if (IsDiskFull(ec.value())) return Finish(false, kDiskFullError, FileDownloaderStatusCode::NoSpaceOnDisk);
    return Finish(false, "The destination folder cannot be created: " + ec.message(), FileDownloaderStatusCode::FileSaveFailed);
  }
  ::Engine::Net::HttpRequest request;
  request.url = url_;
  request.destinationFile = destination_;
  request.connectTimeout = std::chrono::milliseconds(timeout_);
  request.stallTimeout = std::chrono::milliseconds(timeout_);
  request.onProgress = [this](const ::Engine::Net::TransferProgress& progress) {
    const int percentage = progress.Percentage();
    {
      std::lock_guard lock(mutex_);
      // Raises an event only when the whole percentage changes: reports of 41, 41 and 42 give 0.41
      // and 0.42. The initial -1 lets a first report of 0 through.
      if (percentage == lastPercentage_) return;
      lastPercentage_ = percentage;
    }
    const float fraction = static_cast<float>(percentage) / 100.0f;
    Post([this, fraction] { ProgressChangedTo(fraction); });
  };
  request.onComplete = [this](const ::Engine::Net::HttpResponse& response) { OnComplete(response); };
  transfer_ = client_.Send(std::move(request));
}

void AssetDownload::Cancel() {
  bool started = false;
  {
    std::lock_guard lock(mutex_);
    if (done_) return;
    started = started_;
  }
  // For a running transfer this is only a request: the result comes later through OnComplete, so
  // IsDone may still be false on return. Otherwise Finish sets done_, and a later Start does
  // nothing.
  if (started && transfer_) {
    transfer_->Cancel();
  } else {
    Finish(false, kCanceledError, FileDownloaderStatusCode::WebRequestCanceled);
  }
}

// Worker thread.
void AssetDownload::OnComplete(const ::Engine::Net::HttpResponse& response) {
  {
    // The response is stored before Finish, so the headers can be read from the Succeeded and
    // Failed handlers. The body is dropped because only the headers are asked for later.
    std::lock_guard lock(mutex_);
    response_ = response;
    response_.body.clear();
  }
  const long status = response.statusCode;
  switch (response.error) {
    case TransferError::None:
      // No transfer error only means that a reply arrived. A 404 also comes here and fails with
      // its HTTP status as the text and the basis of the code.
      if (response.IsSuccess()) return Finish(true, {}, FileDownloaderStatusCode::Success);
      return Finish(false, fmt::format("The remote server returned an error: ({0}).", status),
                    FileDownloaderStatusCode::AnalyzeHttpStatusCode(status));
    case TransferError::Canceled: return Finish(false, kCanceledError, FileDownloaderStatusCode::WebRequestCanceled);
    case TransferError::TimedOut: return Finish(false, "Request timed out.", FileDownloaderStatusCode::Timeout);
    case TransferError::DiskFull: return Finish(false, kDiskFullError, FileDownloaderStatusCode::NoSpaceOnDisk);
    case TransferError::WriteFailed: return Finish(false, response.errorMessage, FileDownloaderStatusCode::FileSaveFailed);
    default: {
      // A transfer error: 5xx gives ServerError, a 2xx status UnknownError, anything else BadWebRequest.
      const std::int32_t code = status >= 500 && status < 600   ? FileDownloaderStatusCode::ServerError
                                : status >= 200 && status < 300 ? FileDownloaderStatusCode::UnknownError
                                                                : FileDownloaderStatusCode::BadWebRequest;
      return Finish(false, response.errorMessage.empty() ? "The transfer failed." : response.errorMessage, code);
    }
  }
}

void AssetDownload::Finish(bool success, std::string error, std::int32_t code) {
  {
    std::lock_guard lock(mutex_);
    // The first outcome wins. A cancel and a completion may race, and the later one changes
    // nothing and raises no second event.
    if (done_) return;
    done_ = true;
    error_ = std::move(error);
    // Code 0 stands for a download that has not ended, so a failure that brings 0 is stored as
    // UnknownError.
    statusCode_ = success ? FileDownloaderStatusCode::Success : (code == 0 ? FileDownloaderStatusCode::UnknownError : code);
  }
  // Posted after the lock is released: a handler run directly may call IsDone or Error, which take
  // the same non-recursive mutex and would deadlock.
  Post([this, success] { success ? Succeeded() : Failed(); });
}

bool AssetDownload::IsDone() const {
  std::lock_guard lock(mutex_);
  return done_;
}
std::string AssetDownload::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}
std::int32_t AssetDownload::StatusCode() const {
  std::lock_guard lock(mutex_);
  return statusCode_;
}
std::optional<std::string> AssetDownload::ResponseHeader(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return response_.Header(name);
}

}  // namespace Tamrel::Assets
