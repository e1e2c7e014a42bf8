// The last click target: opens the alternative click URL (tracking the click on the side) or,
// without one, the tracking URL itself. Its errors go to the service, which logs them.
#pragma once

#include <memory>
#include <string_view>

#include "kit/crosspromo/IClickTarget.h"
#include "net/HttpClient.h"

namespace Tamrel::CrossPromo {

class DefaultClickTarget final : public IClickTarget {
 public:
  static constexpr std::string_view FullName = "Tamrel.CrossPromo.DefaultClickTarget";

  std::int32_t Priority() const override { return -1000; }
  // Creates the target's HTTP client.
  void Initialize() override;
  void Deinitialize() override {}
  ::Engine::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;

 private:
  std::shared_ptr<::Engine::Net::HttpClient> httpClient_;
};

}  // namespace Tamrel::CrossPromo
