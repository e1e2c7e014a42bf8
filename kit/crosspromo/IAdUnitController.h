// One controller per kind of ad unit: keeps the placement queues of the latest waterfall and
// makes ad objects from them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/crosspromo/AdUnit.h"
#include "kit/crosspromo/IAd.h"

namespace Tamrel::CrossPromo {

class IAdUnitController {
 public:
  virtual ~IAdUnitController() = default;

  // False until the first waterfall has been set.
  virtual bool IsAvailable() const = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
  // A ready ad of this unit, or null.
  virtual std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) = 0;
  virtual void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) = 0;
  virtual bool IsAdAvailableForPlacement(const std::string& placement) = 0;
  // Moves the placement's rotation on to the next ad (after an impression).
  virtual void AdvanceQueue(const std::string& placement) = 0;
};

}  // namespace Tamrel::CrossPromo
