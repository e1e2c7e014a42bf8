// Tamrel::Assets::AssetFileDownloadRequest: one download into the assets cache that, once the
// file is complete, gives it the extension its Content-Type names and records it with a meta
// file; a failed download leaves no file the cache would take as complete.
//
//   auto request = AssetFileDownloadRequest::Create(url, "Temp/promo_123", 1, 60000, held);
//   request->StartDownload([](float p) {...}, onSucceeded, onFailed);
//
// Made through Create (callbacks receive the shared request). Used on the main thread; the
// callbacks run there. While it runs, the request holds its cache path in `held`. Whoever
// starts it keeps it until it is done: destroying it cancels the transfer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/assets/AssetDownload.h"
#include "kit/assets/HeldFiles.h"
#include "kit/assets/IAssetFileDownloadRequest.h"

namespace Tamrel::Assets {

class AssetFileDownloadRequest final : public IAssetFileDownloadRequest, public std::enable_shared_from_this<AssetFileDownloadRequest> {
 public:
  static std::shared_ptr<AssetFileDownloadRequest> Create(std::string url, std::string relativeSavePath, std::uint32_t version,
                                                          std::int32_t timeout, std::shared_ptr<HeldFiles> held = {});
  ~AssetFileDownloadRequest() override;

  // The extension for a Content-Type value (exact match), or empty.
  static std::string ExtensionForMimeType(std::string_view mimeType);

  bool IsDone() const override { return isDone_; }
  bool IsSuccessful() const override { return isSuccessful_; }
  std::int32_t StatusCode() const override { return statusCode_; }
  void SetStatusCode(std::int32_t statusCode) override { statusCode_ = statusCode; }
  std::string Error() const override;
  std::string DestinationPath() const override;
  std::string DownloadedFileLocation() const override { return downloadedFileLocation_; }
  std::string FileUrl() const override { return fileDownloadRequest_->Url(); }
  const std::string& RelativeSavePath() const { return relativeSavePath_; }
  std::uint32_t Version() const { return version_; }

  void StartDownload(ProgressCallback downloadProgressChangedTo, Callback downloadSucceeded, Callback downloadFailed) override;
  void StartDownload() override;
  void CancelDownload() override;
  // Ends the request without (or after) a download; StatusCode becomes the translation of the
  // download's current code.
  void Finalize(bool success);

  // The underlying download, for handlers that must run before this request's own.
  AssetDownload& FileDownload() { return *fileDownloadRequest_; }

 private:
  AssetFileDownloadRequest(std::string url, std::string relativeSavePath, std::uint32_t version, std::int32_t timeout,
                           std::shared_ptr<HeldFiles> held);
  void OnSucceeded();
  void OnFailed();
  // Ends a downloaded request as failed, removing what it had stored.
  void Fail(std::string error, std::int32_t statusCode, const std::string& dataPath);

  std::unique_ptr<AssetDownload> fileDownloadRequest_;
  std::string relativeSavePath_;
  const std::uint32_t version_;
  bool isDone_ = false;
  bool isSuccessful_ = false;
  std::int32_t statusCode_ = 0;
  std::string downloadedFileLocation_;
  bool downloadStarted_ = false;
  Callback successCallback_;
  Callback failureCallback_;
  std::optional<std::string> localError_;  // a failure of this request after the transfer
  std::shared_ptr<HeldFiles> held_;
  HeldFiles::Token hold_;
};

}  // namespace Tamrel::Assets
