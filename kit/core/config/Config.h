// The application configuration: the root tree plus two weak caches of the records built from
// it (by sub-tree for records read from data, by key for default records of missing keys).
// Update merges a tree of changes and copies them into every live record built from it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"
#include "kit/core/config/PropertyTree.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Config {

class Config : public PropertyTree {
 public:
  // The record of type T for `key` (a path of tree keys): read from the sub-tree under it and
  // shared while alive, or made with its defaults when the configuration has no such sub-tree.
  template <ConfigRecord T>
  std::shared_ptr<T> GetDeserializedPropertyTree(std::string_view key);
  // For nodes keyed by their type name (JsonConfigNode).
  template <ConfigRecord T>
    requires std::is_base_of_v<JsonConfigNode, T>
  std::shared_ptr<T> GetDeserializedPropertyTree() {
    return GetDeserializedPropertyTree<T>(JsonConfigNode::KeyFromTypeName(TypeNameOf<T>()));
  }

  void Update(const PropertyTree& changes) override;

 private:
  struct CachedObject {
    std::weak_ptr<PropertyTree> tree;  // for the sub-tree cache: the tree the record came from
    std::weak_ptr<void> object;
    std::type_index type{typeid(void)};
    std::string typeName;
    // Copies changes into the record; false when the record declines live updates.
    bool (*update)(void* object, const PropertyTree& changes) = nullptr;
    void (*notify)(void* object) = nullptr;
  };
  using Notice = std::pair<std::shared_ptr<void>, void (*)(void*)>;

  template <ConfigRecord T>
  static CachedObject Entry(const std::shared_ptr<T>& record, const std::shared_ptr<PropertyTree>& tree);
  template <ConfigRecord T>
  static std::shared_ptr<T> Build(const PropertyTree* tree, std::string_view key);
  template <ConfigRecord T>
  std::shared_ptr<T> FromCache(const CachedObject& cached, const PropertyTree* tree, std::string_view key);

  void UpdateRecords(const PropertyTree& configTree, const PropertyTree& changes, std::vector<Notice>& notices);
  void Prune();

  std::recursive_mutex mutex_;
  std::unordered_map<const PropertyTree*, CachedObject> byTree_;
  std::unordered_map<std::string, CachedObject> byKey_;
};

namespace detail {

template <class T>
bool AcceptsExternalUpdates(const T& record) {
  if constexpr (requires { record.WantsExternalUpdates(); }) {
    return record.WantsExternalUpdates();
  } else {
    return true;
  }
}

template <class T>
void RaiseUpdatedExternally(T& record) {
  if constexpr (requires { record.OnContentExternallyUpdated(); }) record.OnContentExternallyUpdated();
  if constexpr (requires { ConfigRecordTraits<T>::OnUpdatedExternally(record); }) ConfigRecordTraits<T>::OnUpdatedExternally(record);
  if constexpr (requires { record.UpdatedExternally(); }) record.UpdatedExternally();
}

}  // namespace detail

template <ConfigRecord T>
Config::CachedObject Config::Entry(const std::shared_ptr<T>& record, const std::shared_ptr<PropertyTree>& tree) {
  CachedObject entry;
  entry.tree = tree;
  entry.object = record;
  entry.type = typeid(T);
  entry.typeName = TypeNameOf<T>();
  entry.update = [](void* object, const PropertyTree& changes) {
    T& target = *static_cast<T*>(object);
    if (!detail::AcceptsExternalUpdates(target)) return false;
    UpdateRecord(target, changes);
    return true;
  };
  entry.notify = [](void* object) { detail::RaiseUpdatedExternally(*static_cast<T*>(object)); };
  return entry;
}

template <ConfigRecord T>
std::shared_ptr<T> Config::Build(const PropertyTree* tree, std::string_view key) {
  auto record = std::make_shared<T>();
  ApplyDefaults(*record);
  if (tree != nullptr) ReadRecord(*record, *tree);
  if constexpr (std::is_base_of_v<ConfigNode, T>) record->SetKey(std::string(key));
  if constexpr (requires { record->OnDeserialization(); }) {
    if (tree != nullptr) record->OnDeserialization();
  }
  return record;
}

template <ConfigRecord T>
std::shared_ptr<T> Config::FromCache(const CachedObject& cached, const PropertyTree* tree, std::string_view key) {
  if (cached.type == typeid(T)) {
    auto object = cached.object.lock();
    if (object) return std::static_pointer_cast<T>(object);
  }
  Log::ErrorFormat(
      "Requested property tree as type '{0}' is incompatible with instance cache (type '{1}'). This error might be caused "
      "because an incorrect type or property tree key was selected for getting a deserialized property tree from Config.",
      TypeNameOf<T>(), cached.typeName);
  // The caller still gets a usable record; it is not cached, so the cached one stays in charge.
  return Build<T>(tree, key);
}

template <ConfigRecord T>
std::shared_ptr<T> Config::GetDeserializedPropertyTree(std::string_view key) {
  const std::lock_guard lock(mutex_);
  Prune();
  if (const auto tree = FindPropertyTree(key)) {
    if (const auto found = byTree_.find(tree.get()); found != byTree_.end() && found->second.tree.lock() == tree) {
      return FromCache<T>(found->second, tree.get(), key);
    }
    auto record = Build<T>(tree.get(), key);
    byTree_.insert_or_assign(tree.get(), Entry(record, tree));
    return record;
  }
  if (const auto found = byKey_.find(std::string(key)); found != byKey_.end()) return FromCache<T>(found->second, nullptr, key);
  Log::WarningFormat("Could not find property tree data under {0}. Defaulting values!", key);
  auto record = Build<T>(nullptr, key);
  byKey_.insert_or_assign(std::string(key), Entry(record, nullptr));
  return record;
}

}  // namespace Tamrel::Config
