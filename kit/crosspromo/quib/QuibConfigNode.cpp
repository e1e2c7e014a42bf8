// The connector's settings upgrade and its request URLs.
#include "kit/crosspromo/quib/QuibConfigNode.h"

namespace Tamrel::CrossPromo::Quib {

// Replaces one exact former server URL in the settings and builds request URLs by plain text
// search.
bool QuibConfigNode::UpgradeVersion() {
  if (serviceUrl != FormerServiceUrl) return false;
  serviceUrl = std::string(DefaultServiceUrl);
  return true;
}

// "host/old?k=1#f" with "api/event" gives "host/api/event?k=1"; the fragment is dropped.
std::string WithPath(const std::string& serviceUrl, const std::string& path) {
  const auto schemeEnd = serviceUrl.find("://");
  const std::size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
  const auto authorityEnd = serviceUrl.find_first_of("/?#", authorityStart);
  // Without a delimiter the end is npos, and the whole string becomes the base.
  const std::string base = serviceUrl.substr(0, authorityEnd);
  std::string query;
  if (authorityEnd != std::string::npos) {
    const auto questionMark = serviceUrl.find('?', authorityEnd);
    // With no '#', the length is still larger than the remainder, so substr takes everything to
    // the end.
    if (questionMark != std::string::npos) query = serviceUrl.substr(questionMark, serviceUrl.find('#', questionMark) - questionMark);
  }
  return base + "/" + path + query;
}

}  // namespace Tamrel::CrossPromo::Quib
