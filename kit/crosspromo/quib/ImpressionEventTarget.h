// The cross-promotion server connector's impression target: for ads without an impression
// tracking URL of their own, posts a display event to the server's "api/event", sending the
// advertising identifier only while the user grants it and nothing without analytics consent.
// Created by the class registry; used on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/crosspromo/IImpressionTarget.h"

namespace Tamrel::CrossPromo::Quib {

class QuibImpressionTarget final : public IImpressionTarget {
 public:
  static constexpr std::string_view FullName = "Tamrel.CrossPromo.Quib.QuibImpressionTarget";
  static constexpr std::string_view DefaultIdfa = "00000000-0000-0000-0000-000000000000";

  QuibImpressionTarget();
  ~QuibImpressionTarget() override;

  std::int32_t Priority() const override { return -10; }
  // Reads the app's identifier, fetches the advertising identifier when consent allows it and
  // follows later consent changes.
  void Initialize() override;
  void Deinitialize() override;
  ::Engine::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) override;

  // The identifier an impression sends when advertising-identifier consent is granted.
  std::string Idfa() const;
  const std::string& AppId() const;
  // True while an identifier fetch started by a consent change is under way.
  bool IsFetchingIdentifier() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace Tamrel::CrossPromo::Quib
