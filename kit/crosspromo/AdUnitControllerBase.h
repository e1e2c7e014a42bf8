// What every ad unit controller shares: the placement queues of the latest waterfall, the
// availability flag and queue advancing. Subclasses make the ad objects.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/crosspromo/AdQueue.h"
#include "kit/crosspromo/IAdUnitController.h"

namespace Tamrel::CrossPromo {

class CrossPromoService;

class AdUnitControllerBase : public IAdUnitController {
 public:
  bool IsAvailable() const override { return isAvailable_.load(); }
  bool IsAdAvailableForPlacement(const std::string& placement) override;
  void AdvanceQueue(const std::string& placement) override;
  void Initialize() override {}
  void Deinitialize() override {}
  virtual AdUnit SupportedAdUnit() const = 0;
  std::shared_ptr<IAd> GetAdForPlacement(const std::string&) override { return nullptr; }
  void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) override;

  // The queue of a placement, or null.
  std::shared_ptr<AdQueue> QueueFor(const std::string& placement) const;

 protected:
  // The shown record of an ad served for `placement`.
  static DisplayedAdInfo DisplayedInfoFor(const AdData& ad, const std::string& placement);
  // `service` owns the controller and outlives it.
  explicit AdUnitControllerBase(CrossPromoService& service) : service_(service) {}

  CrossPromoService& service_;

 private:
  mutable std::mutex queuesMutex_;
  std::map<std::string, std::shared_ptr<AdQueue>> placementQueues_;
  std::atomic<bool> isAvailable_{false};
};

}  // namespace Tamrel::CrossPromo
