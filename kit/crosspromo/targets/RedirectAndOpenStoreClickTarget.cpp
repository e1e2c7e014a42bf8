// The tracked redirect to the store page.
#include "kit/crosspromo/targets/RedirectAndOpenStoreClickTarget.h"

#include "engine/runtime/Application.h"
#include "kit/crosspromo/targets/TrackingRequest.h"

namespace Tamrel::CrossPromo {

// Resolves a click's redirect itself and opens the resulting page. Initialize makes the HTTP
// client, and ExecuteClick makes one on demand if that has not happened; a false result leaves the
// click to a target of lower priority.
void RedirectAndOpenStoreClickTarget::Initialize() { httpClient_ = std::make_shared<::Engine::Net::HttpClient>(); }

::Engine::Task<bool> RedirectAndOpenStoreClickTarget::ExecuteClick(AdUnit, DisplayedAdInfo adInfo) {
  if (!adInfo.alternativeClickUrl.empty() || adInfo.clickTrackingUrl.empty()) co_return false;
  try {
    if (!IsTrackingUrl(adInfo.clickTrackingUrl)) co_return false;
    auto client = httpClient_ ? httpClient_ : (httpClient_ = std::make_shared<::Engine::Net::HttpClient>());
    const auto response = co_await client->Get(adInfo.clickTrackingUrl, {}, false);
    ThrowIfTransferFailed(response);
    std::string url = adInfo.clickTrackingUrl;
    // A 302 whose Location is L opens L after the store rewrite; with another status, or an empty
    // Location, the tracking URL is opened instead.
    if (response.statusCode == 302) {
      if (const auto location = response.Header("Location"); location && !location->empty()) url = *location;
    }
    ::Engine::Application::OpenURL(ToStoreAppUrl(url));
    co_return true;
  } catch (const std::exception&) {
    // Declined quietly: the default target then opens the tracking URL itself.
    co_return false;
  }
}

}  // namespace Tamrel::CrossPromo
