// The attribution SDK as the kit reaches it: initialize with the developer key, app id and a
// receiver of the callbacks; start; customer user id; additional data; uninstall token; attribute
// and open store; device id; in-app events; the ad-revenue module and revenue logging (the
// conversion text is read with ParseConversionText, ConversionText.h). Each
// operation goes to the SDK of the running engine (sdks/AttributionSdk.h).
//
//   Attribution::AttributionSdk::Initialize(devKey, appId, provider);   // provider: an IAttributionReceiver
//   Attribution::AttributionSdk::Start();                                // conversion data follows
//
// Callbacks reach the receiver on the main thread. A receiver that is a scene object (a
// component) is no longer called once destroyed; any other receiver must outlive the SDK's use.
// GetDeviceId and LogAdRevenue may be called from any thread; the rest from the main thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/sdkservices/attribution/ConversionText.h"
#include "kit/sdkservices/attribution/IAttributionReceiver.h"
#include "sdks/SdkValues.h"

namespace Tamrel::Attribution {

// Text to text, in the order given.
using TextMap = std::vector<std::pair<std::string, std::string>>;

// The mediation networks ad revenue is logged under.
enum class MediationNetwork { ironSource };
std::string_view ToString(MediationNetwork network);

class AttributionSdk {
 public:
  AttributionSdk() = delete;

  // The developer key is a secret: it reaches the SDK and nothing else.
  static void Initialize(std::string_view devKey, std::string_view appId, IAttributionReceiver* receiver);
  static void Start();
  static void SetCustomerUserId(std::string_view id);
  static void SetAdditionalData(const TextMap& data);
  static void UpdateUninstallToken(std::string_view token);
  // Opens the store page of `appId`; the generated link arrives through the receiver's
  // onOpenStoreLinkGenerated.
  static void AttributeAndOpenStore(std::string_view appId, std::string_view campaign, const TextMap& parameters,
                                    IAttributionReceiver* receiver);
  static std::string GetDeviceId();
  static void sendEvent(std::string_view eventName, const ::Engine::SdkParameters& eventValues = {});
  static void StartAdRevenue();
  // Accepted once StartAdRevenue has run.
  static void LogAdRevenue(std::string_view monetizationNetwork, MediationNetwork mediationNetwork, double revenue,
                           std::string_view currency, const TextMap& additionalParameters);
};

}  // namespace Tamrel::Attribution
