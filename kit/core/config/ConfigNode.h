// Bases of the services' settings records read from the configuration tree. A node that wants
// live updates says so through WantsExternalUpdates(); after a patch changes its data in place,
// UpdatedExternally fires.
#pragma once

#include <string>
#include <string_view>

#include "engine/async/Event.h"

namespace Tamrel::Config {

class ConfigNode {
 public:
  virtual ~ConfigNode() = default;

  // The sub-tree key that holds the node's data.
  const std::string& Key() const { return key_; }
  void SetKey(std::string key) { key_ = std::move(key); }
  virtual bool SupportsCache() const { return false; }
  virtual bool SupportsGoogleSheets() const { return false; }

  ::Engine::Event<> UpdatedExternally;
  ::Engine::Event<> ContainerUpdated;

  virtual void OnWillSerialize() {}
  virtual void OnDeserialization() {}
  virtual bool IsValid() const { return true; }
  virtual bool Validate() { return true; }
  virtual void OnOwnerContainerUpdated() {}
  virtual void OnContentExternallyUpdated() {}
  // A node declines live updates unless it opts in.
  virtual bool WantsExternalUpdates() const { return false; }

 protected:
  ConfigNode() = default;
  explicit ConfigNode(std::string key) : key_(std::move(key)) {}

 private:
  std::string key_;
};

// A node whose key is its type's short name ("Tamrel.Ads.AdsConfigNode" -> "AdsConfigNode").
class JsonConfigNode : public ConfigNode {
 public:
  static std::string KeyFromTypeName(std::string_view fullName) {
    const auto dot = fullName.rfind('.');
    return std::string(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
  }

 protected:
  explicit JsonConfigNode(std::string_view fullTypeName) : ConfigNode(KeyFromTypeName(fullTypeName)) {}
};

}  // namespace Tamrel::Config
