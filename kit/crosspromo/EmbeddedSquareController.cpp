// Embedded squares from the placement queues (no host page needed).
#include "kit/crosspromo/EmbeddedSquareController.h"

namespace Tamrel::CrossPromo {

// Makes an ad from the next ready queue element through a factory that can be swapped at run time,
// with the mutex guarding each access to it.
void EmbeddedSquareController::SetAdFactory(AdFactory factory) {
  const std::lock_guard lock(factoryMutex_);
  factory_ = std::move(factory);
}

std::shared_ptr<IAd> EmbeddedSquareController::GetAdForPlacement(const std::string& placement) {
  if (!IsAvailable()) return nullptr;
  const auto queue = QueueFor(placement);
  if (!queue) return nullptr;
  AdFactory factory;
  {
    // The copy lets the factory run with the lock released, so a slow one does not hold up
    // SetAdFactory.
    const std::lock_guard lock(factoryMutex_);
    factory = factory_;
  }
  if (!factory) return nullptr;
  const auto ad = queue->GetNextReadyQueueElement(false, true);
  if (!ad) return nullptr;
  DisplayedAdInfo info = DisplayedInfoFor(*ad, placement);
  return factory(ad->LocalContentAssetUrl(), true, std::move(info));
}

}  // namespace Tamrel::CrossPromo
