// What the impression tracker needs from the rest of the system, as settings and functions, so
// that it depends on no facade: the server address, the app id, the attribution SDK, and the
// analytics, social-SDK and remote configuration services (each may be absent).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Vantorq::HyperCasual {

struct ImpressionTrackerServices {
  using RemoteMap = std::map<std::string, std::string>;

  // Base address of the impression-collection server ("http://host:port"), without a trailing path.
  std::string impressionServerUrl;
  // The app id of the local parameters; empty function: "".
  std::function<std::string()> appId;
  // The attribution SDK's device id and plain event; either may be empty.
  std::function<std::string()> attributionDeviceId;
  std::function<void(std::string_view)> sendAttributionEvent;
  // The analytics service's log-once event; empty: no analytics service.
  std::function<void(std::string_view)> logAnalyticsEventOnce;

  // The social SDK service; `socialLogEvent` empty: no such service.
  std::function<void(std::string_view)> socialLogEvent;
  std::function<void(double, std::string_view)> socialLogPurchase;
  std::function<bool()> socialIsSdkInitialized;

  // The remote configuration's fetched map once it has loaded; nothing while there is no
  // service or it has not loaded.
  std::function<std::optional<RemoteMap>()> loadedRemoteConfig;

  // The analytics, social-SDK and remote configuration services looked up in the kit's core at
  // each call; the server address, app id and attribution SDK are left for the caller.
  static ImpressionTrackerServices FromCore();
};

}  // namespace Vantorq::HyperCasual
