// The kit's server addresses for one run.
#include "kit/facade/KitServers.h"

namespace Vantorq::HyperCasual {

KitServers KitServers::Unreachable() {
  // Port 1 (tcpmux) is never served on a desktop: connections are refused at once.
  return KitServers{"http://127.0.0.1:1"};
}

KitServers KitServers::At(std::string url) {
  const auto scheme = url.rfind("https://", 0) == 0 ? 8u : url.rfind("http://", 0) == 0 ? 7u : 0u;
  if (scheme == 0 || url.size() == scheme || url[scheme] == '/') return {};
  while (url.size() > scheme + 1 && url.back() == '/') url.pop_back();
  return KitServers{std::move(url)};
}

}  // namespace Vantorq::HyperCasual
