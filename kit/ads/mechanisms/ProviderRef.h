// ProviderRef: a mechanism's non-owning view of the ads provider. When the provider is a scene
// component, the view goes empty once that component is destroyed, so a mechanism that outlives
// it never calls into a dead provider.
#pragma once

#include <memory>

#include "engine/core/Object.h"
#include "kit/ads/provider/IAdsProvider.h"

namespace Vantorq::HyperCasual {

class ProviderRef {
 public:
  ProviderRef() = default;
  explicit ProviderRef(IAdsProvider* provider) : provider_(provider) {
    if (const auto* object = dynamic_cast<const ::Engine::Object*>(provider)) life_ = object->lifeToken();
  }

  IAdsProvider* get() const { return provider_ && (!life_ || life_->alive) ? provider_ : nullptr; }
  IAdsProvider* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  IAdsProvider* provider_ = nullptr;
  std::shared_ptr<const ::Engine::LifeToken> life_;
};

}  // namespace Vantorq::HyperCasual
