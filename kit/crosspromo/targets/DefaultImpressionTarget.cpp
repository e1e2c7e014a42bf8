// Impression tracking requests with their attempts and warnings.
#include "kit/crosspromo/targets/DefaultImpressionTarget.h"

#include "kit/core/logger/Log.h"
#include "kit/crosspromo/targets/TrackingRequest.h"

namespace Tamrel::CrossPromo {

// Sends an ad's impression request and retries it in a plain loop, with no delay between attempts.
// The client is made once here and shared by later calls.
DefaultImpressionTarget::DefaultImpressionTarget() : httpClient_(std::make_shared<::Engine::Net::HttpClient>()) {}

::Engine::Task<bool> DefaultImpressionTarget::ExecuteImpression(AdUnit, DisplayedAdInfo adInfo) {
  if (adInfo.impressionTrackingUrl.empty()) co_return false;
  const auto client = httpClient_;  // kept for the whole call
  for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
    bool success = false;
    std::string unexpected;
    try {
      // Thrown inside the try, so a malformed URL uses up its attempts like any other failure,
      // without a request being sent.
      if (!IsTrackingUrl(adInfo.impressionTrackingUrl)) throw std::invalid_argument("Invalid impression URL: " + adInfo.impressionTrackingUrl);
      const auto response = co_await client->Get(adInfo.impressionTrackingUrl);
      ThrowIfTransferFailed(response);
      // An answer that arrives but is no success leaves the flag false and leads to the next
      // attempt.
      success = response.IsSuccess();
    } catch (const HttpRequestException&) {
      // Counted as a failed attempt below.
    } catch (const std::exception& error) {
      unexpected = error.what();
    }
    if (success) co_return true;
    if (!unexpected.empty()) Log::WarningFormat("[cp] Unexpected exception when sending impression.\n{0}", unexpected);
    Log::WarningFormat("[cp] Can't execute impression request on attempt {0} of 3.", attempt);
  }
  co_return false;
}

}  // namespace Tamrel::CrossPromo
