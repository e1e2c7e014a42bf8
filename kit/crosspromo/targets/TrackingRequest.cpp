// Tracking URL checks, host extraction and the store-app rewrite.
#include "kit/crosspromo/targets/TrackingRequest.h"

#include <algorithm>
#include <cctype>

namespace Tamrel::CrossPromo {
namespace {

// The host name of the platform's web store; a click on one of its pages opens the store app.
constexpr std::string_view kWebStoreHost = "play.google.com";

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

// Cuts at the first '/', '?' or '#' before looking for '@' and ':', so those characters in a path
// or query cannot be taken for user info or a port. With "://user@Shop:8080/a:b" the rest becomes
// "user@Shop:8080", then "Shop:8080", then "shop".
std::string HostOf(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  // A bracketed IPv6 host contains colons itself, so it is returned up to its ']' before the port
  // cut.
  if (!rest.empty() && rest.front() == '[') return std::string(rest.substr(0, rest.find(']') + 1));
  return Lower(rest.substr(0, rest.find(':')));
}

bool IsTrackingUrl(std::string_view url) {
  const std::string lower = Lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
  const bool http = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  if (!http || url.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  return !HostOf(url).empty();
}

std::string ToStoreAppUrl(const std::string& url) {
  if (HostOf(url).find(kWebStoreHost) == std::string::npos) return url;
  const auto query = url.find('?');
  std::string tail = query == std::string::npos ? std::string() : url.substr(query);
  // Drops the fragment: "?id=a#top" becomes "?id=a". Without a '#', find gives npos and the tail
  // stays whole.
  tail = tail.substr(0, tail.find('#'));
  return "market://details" + tail;
}

void ThrowIfTransferFailed(const ::Engine::Net::HttpResponse& response) {
  if (response.error == ::Engine::Net::TransferError::None) return;
  throw HttpRequestException(response.errorMessage.empty() ? "The tracking request failed." : response.errorMessage);
}

}  // namespace Tamrel::CrossPromo
