// The social SDK service as other modules see it: the SDK's readiness, app and purchase
// events, and notices when the SDK shows or closes a view over the game. Obtained from the core.
#pragma once

#include <optional>
#include <string_view>

#include "engine/async/Event.h"
#include "kit/core/services/CoreService.h"
#include "sdks/SdkValues.h"

namespace Tamrel::Facebook {

inline constexpr std::string_view IFacebookServiceName = "Tamrel.Facebook.IFacebookService";

// Event parameters in the order given: text, integers, floats, flags or absent.
using Parameters = ::Engine::SdkParameters;

class IFacebookService : public virtual ICoreService {
 public:
  virtual bool IsSdkInitialized() const = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual void InitializeSdk() = 0;
  virtual void LogEvent(std::string_view logEventName) = 0;
  virtual void LogEvent(std::string_view logEventName, std::optional<float> valueToSum, const Parameters& parameters) = 0;
  // An empty currency is sent as "USD".
  virtual void LogPurchase(double purchaseValue, std::string_view currency) = 0;
  virtual void LogPurchase(double purchaseValue, std::string_view currency, const Parameters& parameters) = 0;

  virtual ::Engine::Event<>& SdkInitialized() = 0;
  virtual ::Engine::Event<>& ViewWillShow() = 0;
  virtual ::Engine::Event<>& ViewClosed() = 0;
};

}  // namespace Tamrel::Facebook
