// File downloads: start checks, the stall watchdog, outcome classification and events.
#include "kit/core/files/FileDownloadRequest.h"

#include <filesystem>
#include <fmt/format.h>

#include "engine/text/UrlRedaction.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/utility/ThreadUtility.h"

namespace Tamrel::Web {
namespace fs = std::filesystem;
using Utility::FileUtility;
using Utility::TargetDirectory;

namespace {

// Runs one download from start checks to final event. StartDownload vets the destination and
// starts the watchdog thread, whose Transfer hands the URL to the web client and counts silent
// ticks, while OnProgress and OnCompleted arrive on the client's own thread. Completion, time-out
// and an early cancel all end in Succeed or FailRequest, and TryFinish lets just the first of them
// through. mutex_ guards the state the getters read; wakeMutex_ and wake_ serve only the
// watchdog's sleep. Events are raised with neither lock held, so handlers may call the getters.
constexpr int kWatchdogTickMilliseconds = 500;
constexpr const char* kDiskFullLog = "Can't start download, because disk is full";
constexpr const char* kDiskFullError = "There is no space on the disk to download the file";

// The last segment of the URL's path, without query and fragment.
std::string FileNameOf(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const auto scheme = path.find("://");
  if (scheme != std::string::npos) {
    const auto slash = path.find('/', scheme + 3);
    // A URL with a host and no path becomes empty here; otherwise the host would be taken for the
    // file name.
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  return path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
}

bool IsDiskFull(const std::error_code& error) { return error.value() == ENOSPC || error.value() == EDQUOT; }

}  // namespace

// A bad destination is returned as a refusal instead of thrown, so the constructors can store it
// and StartDownload can report it through Failed like other failures.
FileDownloadRequest::Destination FileDownloadRequest::Resolve(const std::string& path, TargetDirectory directory) {
  if (directory == TargetDirectory::StreamingAssets) return {path, "You can't write to Streaming assets in runtime!"};
  try {
    return {FileUtility::GetGlobalPathToFile(path, directory), {}};
  } catch (const ArgumentException& error) {
    return {path, error.what()};
  }
}

FileDownloadRequest::Destination FileDownloadRequest::FromUrl(const std::string& url, TargetDirectory directory) {
  const std::string name = FileNameOf(url);
  // An empty name comes from a URL that ends in a slash or has no path; "." and ".." would name a
  // folder instead of a file.
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) {
    return {name, "The URL " + ::Engine::RedactUrl(url) + " names no file"};
  }
  return Resolve(name, directory);
}

// The other constructors end here. The dispatch default is copied now, so changing it later
// affects new requests only.
FileDownloadRequest::FileDownloadRequest(std::string url, Destination destination, std::int32_t timeout)
    : fileUrl(std::move(url)),
      destinationPath(std::move(destination.path)),
      refusal_(std::move(destination.refusal)),
      dispatchEventsInMainThread_(DispatchEventsToMainThreadByDefault),
      request(timeout) {}

FileDownloadRequest::FileDownloadRequest(std::string url, std::string path) : FileDownloadRequest(std::move(url), std::move(path), 0) {}
FileDownloadRequest::FileDownloadRequest(std::string url, std::string path, TargetDirectory directory)
    : FileDownloadRequest(std::move(url), std::move(path), directory, 0) {}
FileDownloadRequest::FileDownloadRequest(std::string url, TargetDirectory directory) : FileDownloadRequest(std::move(url), directory, 0) {}
FileDownloadRequest::FileDownloadRequest(std::string url, std::string path, std::int32_t timeout)
    : FileDownloadRequest(std::move(url), Destination{std::move(path), {}}, timeout) {}
FileDownloadRequest::FileDownloadRequest(std::string url, std::string path, TargetDirectory directory, std::int32_t timeout)
    : FileDownloadRequest(url, Resolve(path, directory), timeout) {}
// url is copied, not moved: the order in which arguments are evaluated is unspecified, and a move
// could empty it before FromUrl reads it.
FileDownloadRequest::FileDownloadRequest(std::string url, TargetDirectory directory, std::int32_t timeout)
    : FileDownloadRequest(url, FromUrl(url, directory), timeout) {}

// Muting comes first, so callbacks that still run during the teardown raise nothing. The watchdog
// is joined before any member goes, because Transfer uses request, wake_ and the atomics.
FileDownloadRequest::~FileDownloadRequest() {
  // Events still queued for the main thread see alive_ expire with the object.
  muted_ = true;
  watchdog_.request_stop();
  wake_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
}

float FileDownloadRequest::DownloadProgress() const {
  std::lock_guard lock(mutex_);
  return downloadProgress_;
}
bool FileDownloadRequest::OverwriteIfExists() const {
  std::lock_guard lock(mutex_);
  return overwriteIfExists_;
}
void FileDownloadRequest::SetOverwriteIfExists(bool overwrite) {
  std::lock_guard lock(mutex_);
  overwriteIfExists_ = overwrite;
}
bool FileDownloadRequest::Completed() const {
  std::lock_guard lock(mutex_);
  return completed_;
}
std::string FileDownloadRequest::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}
std::int32_t FileDownloadRequest::StatusCode() const {
  std::lock_guard lock(mutex_);
  return statusCode_;
}
bool FileDownloadRequest::DispatchEventsInMainThread() const { return dispatchEventsInMainThread_; }
void FileDownloadRequest::SetDispatchEventsInMainThread(bool dispatch) { dispatchEventsInMainThread_ = dispatch; }

void FileDownloadRequest::StartDownload() {
  {
    std::lock_guard lock(mutex_);
    // finished_ without started_ means the request was cancelled before its start, and it must
    // then never run. Testing and setting under one lock lets a single caller through.
    if (started_ || finished_) return;
    started_ = true;
  }
  if (!refusal_.empty()) {
    Log::Error(refusal_);
    FailRequest(refusal_, FileDownloaderStatusCode::FileSaveFailed);
    return;
  }
  std::error_code ec;
  if (!OverwriteIfExists() && fs::exists(destinationPath, ec)) {
    FailRequest(fmt::format("Destination target file ({0}) exists. Set OverwriteIfExists to true, if you want to enable file overwrites.",
                            destinationPath),
                FileDownloaderStatusCode::FileAlreadyExist);
    return;
  }
  // A bare file name has no parent, and there is no folder to create. Folders that already exist
  // are not an error.
  if (const fs::path parent = fs::path(destinationPath).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
  if (ec) {
    if (IsDiskFull(ec)) {
      Log::Error(kDiskFullLog);
      FailRequest(kDiskFullError, FileDownloaderStatusCode::NoSpaceOnDisk);
      return;
    }
    // Folder errors other than a full disk reach the caller of StartDownload as an exception,
    // without an event.
    throw IOException(ec.message() + ": " + destinationPath);
  }
  watchdog_ = std::jthread([this](std::stop_token stop) { Transfer(stop); });
}

void FileDownloadRequest::CancelDownload() {
  // Set before started_ is read: if the transfer has not begun yet, CancelAsync has nothing to end
  // and Transfer acts on this flag instead.
  cancelRequested_ = true;
  bool started = false;
  {
    std::lock_guard lock(mutex_);
    started = started_;
  }
  if (started) {
    request.CancelAsync();
  } else {
    // Before the start there is no transfer to report the cancel, so it is reported here. This
    // also sets finished_, which turns a later StartDownload into a no-op.
    FailRequest("Request has been cancelled.", FileDownloaderStatusCode::WebRequestCanceled);
  }
}

// Watchdog thread: starts the transfer and watches it; every progress report resets the
// stall counter, so only a transfer silent for longer than the time-out is ended.
void FileDownloadRequest::Transfer(const std::stop_token& stop) {
  request.DownloadFileAsync(
      fileUrl, destinationPath, [this](int percentage) { OnProgress(percentage); },
      [this](const ::Engine::Net::HttpResponse& response) { OnCompleted(response); });
  // A cancel that came between StartDownload and here found no transfer to end.
  if (cancelRequested_) request.CancelAsync();
  // The time-out in ticks: 60000 / 500 = 120. The loop breaks once the counter exceeds that, after
  // 121 silent ticks or about 60.5 seconds. A time-out below 500 gives 0 and ends after one silent
  // tick.
  const int limit = request.timeout / kWatchdogTickMilliseconds;
  while (request.IsBusy()) {
    if (stallCounter_ > limit) break;
    std::unique_lock lock(wakeMutex_);
    // Wakes early when the transfer ends or a stop is requested, so neither completion nor
    // destruction has to wait out the tick.
    wake_.wait_for(lock, stop, std::chrono::milliseconds(kWatchdogTickMilliseconds), [this] { return transferEnded_.load(); });
    if (stop.stop_requested()) return;
    ++stallCounter_;
  }
  // Asked again because the loop also ends when the client is no longer busy; OnCompleted has then
  // dealt with the outcome.
  if (request.IsBusy()) {
    // Must be set before the cancel. Otherwise OnCompleted would report WebRequestCanceled first,
    // and TryFinish would turn the Timeout away.
    ignoreCompletion_ = true;
    request.CancelAsync();
    {
      // The failure is reported once the transfer has ended and its temporary file is gone.
      std::unique_lock lock(wakeMutex_);
      wake_.wait(lock, stop, [this] { return transferEnded_.load(); });
    }
    if (stop.stop_requested()) return;
    FailRequest("Request timed out.", FileDownloaderStatusCode::Timeout);
  }
}

void FileDownloadRequest::OnProgress(int percentage) {
  // Any report counts as a sign of life, even one that repeats the last percentage.
  stallCounter_ = 0;
  const float progress = static_cast<float>(percentage) / 100.0f;
  {
    std::lock_guard lock(mutex_);
    // A report that comes after the outcome is dropped, so no progress event is raised after a
    // final one. A percentage of 45 is stored as 0.45.
    if (finished_) return;
    downloadProgress_ = progress;
  }
  Raise(DownloadProgressChanged);
  Raise(DownloadProgressChangedTo, progress);
}

void FileDownloadRequest::OnCompleted(const ::Engine::Net::HttpResponse& response) {
  using ::Engine::Net::TransferError;
  // After a stall the watchdog reports the outcome itself; this call then only signals that the
  // transfer has ended.
  if (!ignoreCompletion_) {
    switch (response.error) {
      case TransferError::None:
        if (response.IsSuccess()) {
          Succeed();
        } else {
          // The message keeps the exact status while the code is its class: 404 gives "(404)" and
          // BadWebRequest, 503 gives "(503)" and ServerError.
          FailRequest(fmt::format("The remote server returned an error: ({0}).", response.statusCode),
                      FileDownloaderStatusCode::AnalyzeHttpStatusCode(request.StatusCode()));
        }
        break;
      case TransferError::Canceled:
        FailRequest("Request has been cancelled.", FileDownloaderStatusCode::WebRequestCanceled);
        break;
      case TransferError::TimedOut:
        FailRequest("Request timed out.", FileDownloaderStatusCode::Timeout);
        break;
      case TransferError::DiskFull:
        Log::Error(kDiskFullLog);
        FailRequest(kDiskFullError, FileDownloaderStatusCode::NoSpaceOnDisk);
        break;
      case TransferError::WriteFailed:
        FailRequest(response.errorMessage, FileDownloaderStatusCode::FileSaveFailed);
        break;
      default:
        // The transfer failed, yet the last status may still be 2xx, which classifies as Success;
        // FailRequest turns that into UnknownError.
        FailRequest(response.errorMessage, FileDownloaderStatusCode::AnalyzeHttpStatusCode(request.StatusCode()));
        break;
    }
  }
  {
    // Changed under wakeMutex_ so that the watchdog can't miss the notification between testing
    // the flag and going to sleep.
    std::lock_guard lock(wakeMutex_);
    transferEnded_ = true;
  }
  wake_.notify_all();
}

// The gate for the final outcome. Completion, time-out and cancel may race on different threads;
// the first gets true and reports, later ones get false and must change nothing.
bool FileDownloadRequest::TryFinish() {
  std::lock_guard lock(mutex_);
  if (finished_) return false;
  finished_ = true;
  return true;
}

void FileDownloadRequest::FailRequest(const std::string& error, std::int32_t code) {
  if (!TryFinish()) return;
  {
    // The result is stored before the events are raised, so handlers read the final Error and
    // StatusCode. Completed turns true for failures as well.
    std::lock_guard lock(mutex_);
    error_ = error;
    statusCode_ = code == FileDownloaderStatusCode::Success ? FileDownloaderStatusCode::UnknownError : code;
    completed_ = true;
  }
  Raise(Failed);
  // Executed follows both outcomes, after Failed or Succeded, so it suits work that must run
  // either way.
  Raise(Executed);
}

void FileDownloadRequest::Succeed() {
  if (!TryFinish()) return;
  {
    std::lock_guard lock(mutex_);
    completed_ = true;
    statusCode_ = FileDownloaderStatusCode::Success;
  }
  Raise(Succeded);
  Raise(Executed);
}

void FileDownloadRequest::Raise(::Engine::Event<>& event) {
  if (muted_) return;
  // Without dispatching, handlers run right here, on whichever thread reported: the transfer
  // thread, the watchdog or the caller.
  if (!dispatchEventsInMainThread_) {
    event();
    return;
  }
  // The event is captured by reference and belongs to this request, so the queued call must check
  // alive before touching it.
  Utility::ThreadUtility::ExecuteOnMainThread([alive = std::weak_ptr<bool>(alive_), &event] {
    if (alive.lock()) event();
  });
}

void FileDownloadRequest::Raise(::Engine::Event<float>& event, float value) {
  if (muted_) return;
  if (!dispatchEventsInMainThread_) {
    event(value);
    return;
  }
  // The value is captured by copy: each queued call delivers its own progress, even if
  // DownloadProgress has moved on by then.
  Utility::ThreadUtility::ExecuteOnMainThread([alive = std::weak_ptr<bool>(alive_), &event, value] {
    if (alive.lock()) event(value);
  });
}

}  // namespace Tamrel::Web
