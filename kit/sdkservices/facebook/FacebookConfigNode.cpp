// Validation of the social SDK's settings.
#include "kit/sdkservices/facebook/FacebookConfigNode.h"

#include "kit/core/logger/Log.h"

namespace Tamrel::Facebook::Configuration {

// Checks both required settings without stopping at the first gap, so a node with neither appId
// nor clientToken logs two errors in one call; the other fields are not judged.
bool FacebookConfigNode::IsValid() const {
  bool valid = true;
  if (appId.empty()) {
    Log::ErrorFormat("{0} :: {1} :: Facebook Application ID is not set!", "FacebookConfigNode", "IsValid");
    valid = false;
  }
  if (clientToken.empty()) {
    Log::ErrorFormat("{0} :: {1} :: Facebook Client Token is not set!", "FacebookConfigNode", "IsValid");
    valid = false;
  }
  return valid;
}

}  // namespace Tamrel::Facebook::Configuration
