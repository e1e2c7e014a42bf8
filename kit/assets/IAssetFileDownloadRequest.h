// Tamrel::Assets::IAssetFileDownloadRequest: one download into the assets cache as callers see
// it; the callbacks receive the request itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Tamrel::Assets {

class IAssetFileDownloadRequest {
 public:
  using Callback = std::function<void(const std::shared_ptr<IAssetFileDownloadRequest>&)>;
  using ProgressCallback = std::function<void(float)>;

  virtual ~IAssetFileDownloadRequest() = default;
  virtual bool IsDone() const = 0;
  virtual bool IsSuccessful() const = 0;
  virtual std::int32_t StatusCode() const = 0;
  virtual void SetStatusCode(std::int32_t statusCode) = 0;
  virtual std::string Error() const = 0;
  // Absolute path of the file in the persistent data folder.
  virtual std::string DestinationPath() const = 0;
  virtual std::string DownloadedFileLocation() const = 0;
  virtual std::string FileUrl() const = 0;
  virtual void StartDownload(ProgressCallback downloadProgressChangedTo, Callback downloadSucceeded, Callback downloadFailed) = 0;
  virtual void StartDownload() = 0;
  virtual void CancelDownload() = 0;
};

}  // namespace Tamrel::Assets
