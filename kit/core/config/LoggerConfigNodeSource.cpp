// The logger loader's node source over the application configuration.
#include "kit/core/config/LoggerConfigNodeSource.h"

#include "kit/core/config/ConfigTools.h"
#include "kit/core/logger/LoggerConfiguratorOutputLoader.h"

namespace Tamrel::Config {

// Registers a callback that, when run, loads the application configuration and deserializes the
// logger's node from the key in its traits; with no configuration loaded it returns null.
void ConnectLoggerConfigurator() {
  using Node = FilteredLogger::LoggerConfiguratorConfigNode;
  FilteredLogger::LoggerConfiguratorOutputLoader::SetNodeSource([]() -> std::shared_ptr<Node> {
    const auto config = ConfigTools::LoadConfig(false);
    if (!config) return nullptr;
    return config->GetDeserializedPropertyTree<Node>(ConfigRecordTraits<Node>::Key);
  });
}

}  // namespace Tamrel::Config
