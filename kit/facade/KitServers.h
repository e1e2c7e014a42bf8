// Where the kit's servers are for one run: one base address that plays the cross-promotion
// server, impression collection, remote configuration, content, tracking redirects and the
// connectivity probe (the local server emulator answers all of them), or none at all.
#pragma once

#include <string>

namespace Vantorq::HyperCasual {

struct KitServers {
  // "http://127.0.0.1:PORT" or a real deployment's base, without a trailing slash.
  std::string baseUrl;

  // A base that refuses every connection: runs without servers fail their requests at once,
  // as a device without network does.
  static KitServers Unreachable();
  // Normalises `url` (drops a trailing slash); empty when it is not an http(s) URL.
  static KitServers At(std::string url);

  bool empty() const { return baseUrl.empty(); }
  // The cross-promotion server's base; its requests replace the path ("api/queue").
  std::string CrossPromoServiceUrl() const { return baseUrl + "/"; }
  std::string BannerHtmlContainer() const { return baseUrl + "/content/banner.html"; }
  std::string ImpressionServerUrl() const { return baseUrl; }
  std::string RemoteConfigUrl(const std::string& appId) const { return baseUrl + "/remote-config/" + appId; }
  std::string ContentUrl() const { return baseUrl + "/content/"; }
  std::string ProbeUrl() const { return baseUrl + "/probe"; }
};

}  // namespace Vantorq::HyperCasual
