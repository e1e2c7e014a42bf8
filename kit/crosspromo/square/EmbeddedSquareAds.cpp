// The embedded-square controller's ad factory.
#include "kit/crosspromo/square/EmbeddedSquareAds.h"

#include "kit/crosspromo/CrossPromoService.h"
#include "kit/crosspromo/EmbeddedSquareController.h"
#include "kit/crosspromo/square/EmbeddedSquare.h"

namespace Tamrel::CrossPromo {

// Plugs square creation into the service's embedded-square controller: the controller is looked up
// by ad unit, and where that lookup or its cast gives null nothing is installed; otherwise each
// factory call returns a new shared EmbeddedSquare.
void EnableEmbeddedSquares(CrossPromoService& service) {
  auto* controller = dynamic_cast<EmbeddedSquareController*>(service.GetAdUnitController(AdUnit::EmbeddedSquare));
  if (controller == nullptr) return;
  controller->SetAdFactory([](const std::string& localContentAssetUrl, bool isVideo, DisplayedAdInfo info) -> std::shared_ptr<IAd> {
    return std::make_shared<EmbeddedSquare>(localContentAssetUrl, isVideo, std::move(info));
  });
}

}  // namespace Tamrel::CrossPromo
