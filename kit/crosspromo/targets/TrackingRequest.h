// Helpers of the click and impression targets: tracking URLs checked before use, the error a
// failed tracking request raises, and the store-page rewrite of clicks.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "net/HttpClient.h"

namespace Tamrel::CrossPromo {

// A tracking request that ended without an HTTP answer (no network, reset, time-out).
class HttpRequestException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for an absolute http or https URL with a host.
bool IsTrackingUrl(std::string_view url);
// The host part of an absolute URL (without user info and port); empty when there is none.
std::string HostOf(std::string_view url);
// A web store page of the platform's app store becomes "market://details" followed by the
// URL's query (with its '?'), so the store app opens; any other URL is returned unchanged.
std::string ToStoreAppUrl(const std::string& url);
// Raises HttpRequestException when the transfer ended without a complete answer.
void ThrowIfTransferFailed(const ::Engine::Net::HttpResponse& response);

}  // namespace Tamrel::CrossPromo
