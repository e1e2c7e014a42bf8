// Downloads recorded in the assets cache: extension from Content-Type, the move, the meta file.
#include "kit/assets/AssetFileDownloadRequest.h"

#include <filesystem>
#include <fmt/format.h>

#include "kit/assets/AssetsRequestStatusCode.h"
#include "kit/assets/Cache.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Assets {

// Downloads to a cache path without an extension, then turns the finished file into a recorded
// cache entry. StartDownload holds the path, attaches its handlers and starts the transfer.
// OnSucceeded renames the file after its Content-Type and writes the meta file, going to Fail if
// either step does not work; a failed transfer goes to OnFailed. Each of these endings calls
// Finalize, which sets the result and releases the hold, before the caller's callback runs.
std::shared_ptr<AssetFileDownloadRequest> AssetFileDownloadRequest::Create(std::string url, std::string relativeSavePath,
                                                                           std::uint32_t version, std::int32_t timeout,
                                                                           std::shared_ptr<HeldFiles> held) {
  return std::shared_ptr<AssetFileDownloadRequest>(
      new AssetFileDownloadRequest(std::move(url), std::move(relativeSavePath), version, timeout, std::move(held)));
}

// The path is resolved before it is moved into relativeSavePath_, which relies on
// fileDownloadRequest_ being declared first. A path that does not resolve becomes an empty
// destination, which the download reports as FileSaveFailed when started.
AssetFileDownloadRequest::AssetFileDownloadRequest(std::string url, std::string relativeSavePath, std::uint32_t version,
                                                   std::int32_t timeout, std::shared_ptr<HeldFiles> held)
    : fileDownloadRequest_(std::make_unique<AssetDownload>(std::move(url), Cache::Resolve(relativeSavePath).value_or(""), timeout)),
      relativeSavePath_(std::move(relativeSavePath)),
      version_(version),
      held_(std::move(held)) {}

AssetFileDownloadRequest::~AssetFileDownloadRequest() = default;

// Parameters and letter case are not normalised: "image/png" gives ".png", but "image/png; q=1"
// gives an empty text and the file keeps its bare name.
std::string AssetFileDownloadRequest::ExtensionForMimeType(std::string_view mimeType) {
  if (mimeType == "video/mp4") return ".mp4";
  if (mimeType == "text/html") return ".html";
  if (mimeType == "image/png") return ".png";
  if (mimeType == "image/gif") return ".gif";
  if (mimeType == "image/jpg" || mimeType == "image/jpeg") return ".jpg";
  return {};
}

// The local error comes first because it is set after a transfer that succeeded, whose own error
// text is empty.
std::string AssetFileDownloadRequest::Error() const { return localError_ ? *localError_ : fileDownloadRequest_->Error(); }

std::string AssetFileDownloadRequest::DestinationPath() const { return Cache::Resolve(relativeSavePath_).value_or(""); }

void AssetFileDownloadRequest::StartDownload(ProgressCallback downloadProgressChangedTo, Callback downloadSucceeded,
                                             Callback downloadFailed) {
  // Finalize can end a request that was never started, so this is checked apart from
  // downloadStarted_. A refused start calls none of the callbacks passed to it.
  if (isDone_) {
    Log::Error("The download process has already been finalized.");
    return;
  }
  if (downloadStarted_) {
    Log::Error("The download process has already been started");
    return;
  }
  downloadStarted_ = true;
  if (downloadProgressChangedTo) fileDownloadRequest_->ProgressChangedTo += std::move(downloadProgressChangedTo);
  successCallback_ = std::move(downloadSucceeded);
  failureCallback_ = std::move(downloadFailed);
  // The hold is taken before the transfer starts and lasts until Finalize.
  if (held_) hold_ = held_->Hold(relativeSavePath_);
  // Attached before Start, which may fail at once and raise Failed during the call. Capturing this
  // is sound because the request owns the download and its events.
  fileDownloadRequest_->Succeeded += [this] { OnSucceeded(); };
  fileDownloadRequest_->Failed += [this] { OnFailed(); };
  fileDownloadRequest_->Start();
}

void AssetFileDownloadRequest::StartDownload() { StartDownload({}, {}, {}); }

void AssetFileDownloadRequest::CancelDownload() { fileDownloadRequest_->Cancel(); }

void AssetFileDownloadRequest::Finalize(bool success) {
  isDone_ = true;
  isSuccessful_ = success;
  // Translates the transfer's own code, so a caller with a more exact code must set it after this
  // call, as Fail does.
  statusCode_ = AssetsRequestStatusCode::AnalyzeFileDownloaderStatusCode(fileDownloadRequest_->StatusCode());
  hold_.reset();
}

void AssetFileDownloadRequest::OnSucceeded() {
  // The callbacks may drop the last other owner of this request.
  const auto keep = shared_from_this();
  const std::string mimeType = fileDownloadRequest_->ResponseHeader("Content-Type").value_or("");
  const std::string extension = ExtensionForMimeType(mimeType);
  // The data file gets its final name first and its record last: a record only ever describes
  // a complete file, and a run cut short in between leaves no record.
  if (!extension.empty()) {
    const auto from = Cache::Resolve(relativeSavePath_);
    // With image/png, "Temp/promo_123" becomes "Temp/promo_123.png". The rename replaces an older
    // file of that name.
    const auto to = Cache::Resolve(relativeSavePath_ + extension);
    std::error_code ec;
    if (from && to) std::filesystem::rename(*from, *to, ec);
    if (!from || !to || ec) {
      // The data is still under the bare path here, so that is the path to remove; after the
      // rename the failures below pass the extended one.
      return Fail(fmt::format("The downloaded file could not be moved to '{0}'.", relativeSavePath_ + extension),
                  AssetsRequestStatusCode::ResourceSaveFailed, relativeSavePath_);
    }
  }
  bool recorded = false;
  try {
    // The record is made under the bare path, with the extension as a separate value. That is why
    // relativeSavePath_ is extended only after this step.
    recorded = Cache::CreateFileMeta(relativeSavePath_, version_, mimeType, extension);
  } catch (const InvalidOperationException&) {
    Log::ErrorFormat("Could not create meta file for asset '{0}' in version '{1}'. The file might be corrupted.", relativeSavePath_,
                     version_);
    return Fail("The downloaded file is missing.", AssetsRequestStatusCode::ResourceSaveFailed, relativeSavePath_ + extension);
  }
  if (!recorded) {
    Log::ErrorFormat("Could not create meta file for asset '{0}' in version '{1}'. The file might be corrupted.", relativeSavePath_,
                     version_);
    return Fail("The meta file of the downloaded file could not be written.", AssetsRequestStatusCode::ResourceSaveFailed,
                relativeSavePath_ + extension);
  }
  relativeSavePath_ += extension;
  downloadedFileLocation_ = relativeSavePath_;
  Finalize(true);
  fileDownloadRequest_->ProgressChangedTo.Clear();
  // The exchange empties the member before the call, so the callback cannot run twice and what it
  // captured is released once it returns.
  if (const auto callback = std::exchange(successCallback_, {})) callback(keep);
  failureCallback_ = {};
}

void AssetFileDownloadRequest::Fail(std::string error, std::int32_t statusCode, const std::string& dataPath) {
  const auto keep = shared_from_this();
  localError_ = std::move(error);
  // Removes both names: the data file, which may already carry its extension, and the bare path
  // the record was made for.
  Cache::DeleteFile(dataPath, true);
  Cache::DeleteFile(relativeSavePath_, true);
  Finalize(false);
  // Must follow Finalize, which has just stored the translation of a successful transfer's code.
  statusCode_ = statusCode;
  fileDownloadRequest_->ProgressChangedTo.Clear();
  // Dropped unused, because a callback that captured this request would otherwise keep it alive in
  // a cycle.
  successCallback_ = {};
  if (const auto callback = std::exchange(failureCallback_, {})) callback(keep);
}

void AssetFileDownloadRequest::OnFailed() {
  const auto keep = shared_from_this();
  // The transfer leaves no partial file behind; an older copy and its record go, because they
  // no longer describe what the cache is meant to hold.
  Cache::DeleteFile(Cache::GetCachedDataPath(relativeSavePath_), true);
  // The line above looks up the cached data path, which may carry an extension, so it has to run
  // before the bare path is deleted here.
  Cache::DeleteFile(relativeSavePath_, true);
  Finalize(false);
  fileDownloadRequest_->ProgressChangedTo.Clear();
  successCallback_ = {};
  if (const auto callback = std::exchange(failureCallback_, {})) callback(keep);
}

}  // namespace Tamrel::Assets
