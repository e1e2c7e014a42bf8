// Tamrel::Assets::BundleRequest: a load of an asset bundle, with the loaded bundle and the
// Finished and ProgressUpdated events (subscribing is safe from any thread).
#pragma once

#include <memory>
#include <string_view>

#include "engine/async/Event.h"
#include "kit/assets/AssetRequest.h"
#include "media/AssetBundle.h"

namespace Tamrel::Assets {

class IBundleRequest : public virtual IAssetRequest {
 public:
  virtual std::shared_ptr<::Engine::Media::AssetBundle> Bundle() const = 0;
};

class BundleRequest final : public AssetRequest, public IBundleRequest {
 public:
  static constexpr std::string_view FullName = "Tamrel.Assets.BundleRequest";

  ::Engine::Event<BundleRequest&> ProgressUpdated;
  ::Engine::Event<BundleRequest&> Finished;

  std::shared_ptr<::Engine::Media::AssetBundle> Bundle() const override { return bundle_; }
  void SetBundle(std::shared_ptr<::Engine::Media::AssetBundle> bundle) { bundle_ = std::move(bundle); }

  float Progress() const override { return progress_; }
  void SetProgress(float progress) override;
  void Finish(bool success) override;
  void CancelDownload() override;
  std::string_view FullTypeName() const override { return FullName; }

 private:
  std::shared_ptr<::Engine::Media::AssetBundle> bundle_;
  float progress_ = 0.0f;
};

}  // namespace Tamrel::Assets
