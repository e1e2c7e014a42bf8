// The pluggable component that fetches the waterfalls (lists of ads) and hands each to the
// controller of its ad unit; created by full class name from the service's configuration.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/async/Task.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/crosspromo/AdUnit.h"
#include "kit/crosspromo/IAdSignature.h"
#include "kit/crosspromo/IAdUnitController.h"

namespace Tamrel::CrossPromo {

// The controller of an ad unit, or null (after the service stopped).
using GetAdControllerFunction = std::function<IAdUnitController*(AdUnit)>;

class IWaterfallsSource : public virtual Utility::ReflectedObject {
 public:
  static constexpr std::string_view FullName = "Tamrel.CrossPromo.IWaterfallsSource";
  virtual void Initialize(GetAdControllerFunction getAdController) = 0;
  virtual void Deinitialize() = 0;
  virtual ::Engine::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(std::string promotedAppId, AdUnit adUnit,
                                                                                        std::uint16_t fidelityType) = 0;
};

}  // namespace Tamrel::CrossPromo
