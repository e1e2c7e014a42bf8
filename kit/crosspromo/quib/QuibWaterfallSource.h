// The waterfall source of the publisher's cross-promotion server: once per service start it
// settles the advertising identifier it may send (waiting for the user's consent when it is
// still unknown), asks "api/queue" for the ads of every enabled unit (up to three attempts,
// three seconds apart) and hands each unit's waterfall to its controller.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kit/crosspromo/IWaterfallsSource.h"

namespace Tamrel::CrossPromo::Quib {

class QuibWaterfallSource final : public IWaterfallsSource {
 public:
  static constexpr std::string_view FullName = "Tamrel.CrossPromo.Quib.QuibWaterfallSource";
  static constexpr std::string_view DefaultIdfa = "00000000-0000-0000-0000-000000000000";

  QuibWaterfallSource();
  ~QuibWaterfallSource() override;

  void Initialize(GetAdControllerFunction getAdController) override;
  // Drops the controller function and the settings; a request in flight goes on.
  void Deinitialize() override;
  // Completes at once with an empty signature; nothing is sent.
  ::Engine::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(std::string promotedAppId, AdUnit adUnit,
                                                                              std::uint16_t fidelityType) override;

  // The identifier the next query sends (the all-zero one until one was fetched).
  std::string Idfa() const;
  // True once the query procedure has ended (answer processed or given up).
  bool IsQueryFinished() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace Tamrel::CrossPromo::Quib
