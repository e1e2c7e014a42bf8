// Live updates of the records built from the configuration.
#include "kit/core/config/Config.h"

namespace Tamrel::Config {

void Config::Prune() {
  std::erase_if(byTree_, [](const auto& item) { return item.second.object.expired() || item.second.tree.expired(); });
  std::erase_if(byKey_, [](const auto& item) { return item.second.object.expired(); });
}

void Config::Update(const PropertyTree& changes) {
  std::vector<Notice> notices;
  {
    const std::lock_guard lock(mutex_);
    PropertyTree::Update(changes);
    UpdateRecords(*this, changes, notices);
  }
  // Listeners run without the lock, so that they may read the configuration again.
  for (const auto& [object, notify] : notices) notify(object.get());
}

void Config::UpdateRecords(const PropertyTree& configTree, const PropertyTree& changes, std::vector<Notice>& notices) {
  for (const auto& [key, changed] : changes.PropertyTrees()) {
    const auto target = configTree.GetPropertyTree(key);
    if (!target) continue;
    if (const auto found = byTree_.find(target.get()); found != byTree_.end() && found->second.tree.lock() == target) {
      if (auto object = found->second.object.lock()) {
        if (found->second.update(object.get(), *changed)) notices.emplace_back(std::move(object), found->second.notify);
      }
    }
    // Records read from deeper sub-trees get their part of the changes too.
    UpdateRecords(*target, *changed, notices);
  }
}

}  // namespace Tamrel::Config
