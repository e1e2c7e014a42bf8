// The first impression target: calls the ad's impression tracking URL, up to three times in a
// row, and declines ads without one or whose URL keeps failing.
#pragma once

#include <memory>
#include <string_view>

#include "kit/crosspromo/IImpressionTarget.h"
#include "net/HttpClient.h"

namespace Tamrel::CrossPromo {

class DefaultImpressionTarget final : public IImpressionTarget {
 public:
  static constexpr std::string_view FullName = "Tamrel.CrossPromo.DefaultImpressionTarget";
  static constexpr int MaxAttempts = 3;

  DefaultImpressionTarget();
  std::int32_t Priority() const override { return 0; }
  void Initialize() override {}
  void Deinitialize() override {}
  ::Engine::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) override;

 private:
  std::shared_ptr<::Engine::Net::HttpClient> httpClient_;
};

}  // namespace Tamrel::CrossPromo
