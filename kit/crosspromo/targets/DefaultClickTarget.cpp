// Opening the alternative or the tracking URL of a clicked ad.
#include "kit/crosspromo/targets/DefaultClickTarget.h"

#include "engine/runtime/Application.h"
#include "kit/core/Exceptions.h"
#include "kit/crosspromo/targets/TrackingRequest.h"

namespace Tamrel::CrossPromo {

void DefaultClickTarget::Initialize() { httpClient_ = std::make_shared<::Engine::Net::HttpClient>(); }

::Engine::Task<bool> DefaultClickTarget::ExecuteClick(AdUnit, DisplayedAdInfo adInfo) {
  if (adInfo.alternativeClickUrl.empty()) {
    if (adInfo.clickTrackingUrl.empty()) co_return false;
    ::Engine::Application::OpenURL(adInfo.clickTrackingUrl);
    co_return true;
  }
  if (!IsTrackingUrl(adInfo.clickTrackingUrl)) {
    throw ArgumentException("Invalid click tracking URL: \"" + adInfo.clickTrackingUrl + "\".", "clickTrackingUrl");
  }
  auto client = httpClient_ ? httpClient_ : (httpClient_ = std::make_shared<::Engine::Net::HttpClient>());
  // The click is tracked while the alternative page opens; only a failed transfer matters.
  auto tracking = client->Get(adInfo.clickTrackingUrl);
  ::Engine::Application::OpenURL(adInfo.alternativeClickUrl);
  ThrowIfTransferFailed(co_await tracking);
  co_return true;
}

}  // namespace Tamrel::CrossPromo
