// A target the service offers impressions to, highest Priority first, until one yields true.
// Created by the class registry with no arguments.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/async/Task.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/crosspromo/AdUnit.h"

namespace Tamrel::CrossPromo {

class IImpressionTarget : public virtual Utility::ReflectedObject {
 public:
  static constexpr std::string_view FullName = "Tamrel.CrossPromo.IImpressionTarget";
  virtual std::int32_t Priority() const = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
  // True when this target handled the impression.
  virtual ::Engine::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

}  // namespace Tamrel::CrossPromo
