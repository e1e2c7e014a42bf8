// Filters that keep ads off screen (for instance ads of apps already installed).
#pragma once

#include <string>

namespace Tamrel::CrossPromo {

struct AdFilterArgs {
  std::string bundleId;
  std::string numericId;
  std::string advertisingIdentifier;
  std::string idfv;
  std::string name;
};

// CanShowAd is called from any thread that asks a queue for an ad, with the queue's lock held.
class IAdFilter {
 public:
  virtual ~IAdFilter() = default;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
  virtual bool CanShowAd(const AdFilterArgs& args) = 0;
};

}  // namespace Tamrel::CrossPromo
