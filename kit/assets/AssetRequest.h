// Tamrel::Assets::AssetRequest: the base of every load through the assets service. It reports
// progress, ends once with success or an error text and status code, and may own the file
// download that feeds it. Used on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/assets/IAssetFileDownloadRequest.h"

namespace Tamrel::Assets {

enum class AssetRequestState : std::int32_t { Idle = 0, Downloading = 1, Loading = 2 };

class IAssetRequest {
 public:
  virtual ~IAssetRequest() = default;
  virtual AssetRequestState State() const = 0;
  virtual bool IsDone() const = 0;
  virtual bool IsSuccessful() const = 0;
  virtual const std::string& Error() const = 0;
  virtual void SetError(std::string error) = 0;
  virtual std::int32_t StatusCode() const = 0;
  virtual void SetStatusCode(std::int32_t statusCode) = 0;
  virtual float Progress() const = 0;
  virtual void CancelDownload() = 0;
};

class AssetRequest : public virtual IAssetRequest, public std::enable_shared_from_this<AssetRequest> {
 public:
  static constexpr std::string_view FullName = "Tamrel.Assets.AssetRequest";

  std::shared_ptr<IAssetFileDownloadRequest> FileDownloadRequest;

  AssetRequestState State() const override { return state_; }
  void SetState(AssetRequestState state) { state_ = state; }
  bool IsDone() const override { return isDone_; }
  bool IsSuccessful() const override { return isSuccessful_; }
  const std::string& Error() const override { return error_; }
  void SetError(std::string error) override { error_ = std::move(error); }
  std::int32_t StatusCode() const override { return statusCode_; }
  void SetStatusCode(std::int32_t statusCode) override { statusCode_ = statusCode; }
  float Progress() const override { return progress_; }
  virtual void SetProgress(float progress) { progress_ = progress; }

  virtual void Finish(bool success);
  void CancelDownload() override;
  // The registered full dotted name of the request's class (used in messages).
  virtual std::string_view FullTypeName() const { return FullName; }

 private:
  AssetRequestState state_ = AssetRequestState::Idle;
  bool isDone_ = false;
  bool isSuccessful_ = false;
  std::string error_;
  std::int32_t statusCode_ = 0;
  float progress_ = 0.0f;
};

}  // namespace Tamrel::Assets
