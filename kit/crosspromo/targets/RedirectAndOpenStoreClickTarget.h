// The first click target: sends the click to the ad's tracking URL without following its
// redirect, and opens the store page the redirect names (the store app for web store pages).
// Declines ads with an alternative click URL and, silently, every failure.
#pragma once

#include <memory>
#include <string_view>

#include "kit/crosspromo/IClickTarget.h"
#include "net/HttpClient.h"

namespace Tamrel::CrossPromo {

class RedirectAndOpenStoreClickTarget final : public IClickTarget {
 public:
  static constexpr std::string_view FullName = "Tamrel.CrossPromo.RedirectAndOpenStoreClickTarget";

  std::int32_t Priority() const override { return 80; }
  // Creates the target's HTTP client.
  void Initialize() override;
  void Deinitialize() override {}
  ::Engine::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;

 private:
  std::shared_ptr<::Engine::Net::HttpClient> httpClient_;
};

}  // namespace Tamrel::CrossPromo
