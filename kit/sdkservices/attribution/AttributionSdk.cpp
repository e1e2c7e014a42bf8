// The kit's attribution operations over the desktop stand-in, and the callbacks handed to the
// receiver while it lives.
#include "kit/sdkservices/attribution/AttributionSdk.h"

#include <memory>

#include "engine/core/Object.h"
#include "sdks/AttributionSdk.h"

namespace Tamrel::Attribution {
namespace {

using StandIn = ::Engine::AttributionSdk;

// A scene object is watched through its life token; other receivers are taken as they are.
StandIn::Receiver ToStandIn(IAttributionReceiver* receiver) {
  // A null receiver becomes an empty function, so no callback is ever built around a null pointer.
  if (receiver == nullptr) return {};
  std::shared_ptr<const ::Engine::LifeToken> life;
  // The cast is made now, while the receiver is known to exist. The lambda holds the token by
  // shared pointer, so the alive flag can still be read after the object itself is gone.
  if (const auto* object = dynamic_cast<const ::Engine::Object*>(receiver)) life = object->lifeToken();
  return [receiver, life](StandIn::Callback callback, const std::string& text) {
    // Tested before the receiver is touched. For a receiver that is not a scene object the token
    // is null, the test passes over it, and the pointer is used as it is.
    if (life && !life->alive) return;
    // There is no default case, so a callback kind not listed here is dropped without a call.
    switch (callback) {
      case StandIn::Callback::ConversionDataSuccess:
        receiver->onConversionDataSuccess(text);
        break;
      case StandIn::Callback::ConversionDataFail:
        receiver->onConversionDataFail(text);
        break;
      case StandIn::Callback::AppOpenAttribution:
        receiver->onAppOpenAttribution(text);
        break;
      case StandIn::Callback::AppOpenAttributionFailure:
        receiver->onAppOpenAttributionFailure(text);
        break;
      case StandIn::Callback::InviteLinkGenerated:
        receiver->onInviteLinkGenerated(text);
        break;
      case StandIn::Callback::InviteLinkGeneratedFailure:
        receiver->onInviteLinkGeneratedFailure(text);
        break;
      case StandIn::Callback::OpenStoreLinkGenerated:
        receiver->onOpenStoreLinkGenerated(text);
        break;
    }
  };
}

}  // namespace

// Gives the text under which ad revenue is logged. A value outside the enumeration falls past the
// switch and yields empty text, so a new network needs its own case here.
std::string_view ToString(MediationNetwork network) {
  switch (network) {
    case MediationNetwork::ironSource:
      return "ironSource";
  }
  return "";
}

// Wraps the receiver before the SDK sees it. Like the other operations, this asks Current()
// afresh, so the call goes to whichever SDK is current at that moment; one must exist, because the
// result is dereferenced directly.
void AttributionSdk::Initialize(std::string_view devKey, std::string_view appId, IAttributionReceiver* receiver) {
  StandIn::Current()->Initialize(devKey, appId, ToStandIn(receiver));
}

void AttributionSdk::Start() { StandIn::Current()->Start(); }

void AttributionSdk::SetCustomerUserId(std::string_view id) { StandIn::Current()->SetCustomerUserId(id); }

void AttributionSdk::SetAdditionalData(const TextMap& data) { StandIn::Current()->SetAdditionalData(data); }

void AttributionSdk::UpdateUninstallToken(std::string_view token) { StandIn::Current()->UpdateUninstallToken(token); }

void AttributionSdk::AttributeAndOpenStore(std::string_view appId, std::string_view campaign, const TextMap& parameters,
                                           IAttributionReceiver* receiver) {
  // The receiver is wrapped separately from the one given to Initialize, so the two may be
  // different objects.
  StandIn::Current()->AttributeAndOpenStore(appId, campaign, parameters, ToStandIn(receiver));
}

std::string AttributionSdk::GetDeviceId() { return StandIn::Current()->DeviceId(); }

void AttributionSdk::sendEvent(std::string_view eventName, const ::Engine::SdkParameters& eventValues) {
  StandIn::Current()->SendEvent(eventName, eventValues);
}

void AttributionSdk::StartAdRevenue() { StandIn::Current()->StartAdRevenue(); }

void AttributionSdk::LogAdRevenue(std::string_view monetizationNetwork, MediationNetwork mediationNetwork, double revenue,
                                  std::string_view currency, const TextMap& additionalParameters) {
  // The SDK takes the network as text: MediationNetwork::ironSource goes out as "ironSource".
  StandIn::Current()->LogAdRevenue(monetizationNetwork, ToString(mediationNetwork), revenue, currency, additionalParameters);
}

}  // namespace Tamrel::Attribution
