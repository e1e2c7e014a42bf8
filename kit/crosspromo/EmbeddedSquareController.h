// The controller of embedded squares (video ads drawn on a texture in the scene). The square ad
// object itself comes from the video player's side through SetAdFactory; without a factory the
// controller keeps its queues but makes no ads.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kit/crosspromo/AdUnitControllerBase.h"

namespace Tamrel::CrossPromo {

class EmbeddedSquareController final : public AdUnitControllerBase {
 public:
  // (local creative path, isVideo, shown record) -> the ad.
  using AdFactory = std::function<std::shared_ptr<IAd>(const std::string& localContentAssetUrl, bool isVideo, DisplayedAdInfo info)>;

  explicit EmbeddedSquareController(CrossPromoService& service) : AdUnitControllerBase(service) {}

  AdUnit SupportedAdUnit() const override { return AdUnit::EmbeddedSquare; }
  std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
  void SetAdFactory(AdFactory factory);

 private:
  std::mutex factoryMutex_;
  AdFactory factory_;
};

}  // namespace Tamrel::CrossPromo
