// The node's version upgrade.
#include "kit/metadata/ApplicationMetadataConfigNode.h"

namespace Tamrel::Metadata::Configuration {

// Only an exact match with the former address is rewritten, so a custom endpoint survives and a
// second call returns false.
bool ApplicationMetadataConfigNode::UpgradeVersion() {
  if (advertisingAttributionReportEndpoint != FormerAttributionReportEndpoint) return false;
  advertisingAttributionReportEndpoint = std::string(DefaultAttributionReportEndpoint);
  return true;
}

}  // namespace Tamrel::Metadata::Configuration
