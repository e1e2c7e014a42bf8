// One node of the configuration tree: scalar properties, nested trees (JSON objects) and
// containers (JSON arrays, trees whose members are keyed "0", "1", ...). A key names at most one
// member across the three maps. Update merges a tree of changes in and raises the change events
// only after the whole merge is in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/Event.h"
#include "kit/core/config/JsonProperty.h"
#include "kit/core/config/OrderedMap.h"

namespace Tamrel {

class PropertyTree {
 public:
  using JsonProperty = Serialization::Json::JsonProperty;
  using JsonObjectType = Serialization::Json::JsonObjectType;
  using PropertyPtr = std::shared_ptr<JsonProperty>;
  using TreePtr = std::shared_ptr<PropertyTree>;

  // Separates the keys of nested trees in a path ("servicesFacade/servicesConfig").
  static constexpr char ConfigTreeSeparatorChar = '/';

  PropertyTree() = default;
  explicit PropertyTree(bool hasSequentialLayout) : sequential_(hasSequentialLayout) {}
  virtual ~PropertyTree() = default;
  PropertyTree(const PropertyTree&) = delete;
  PropertyTree& operator=(const PropertyTree&) = delete;

  const OrderedMap<PropertyPtr>& Properties() const { return properties_; }
  const OrderedMap<TreePtr>& PropertyTrees() const { return trees_; }
  const OrderedMap<TreePtr>& Containers() const { return containers_; }

  // Set for trees that stand for arrays.
  bool HasSequentialLayout() const { return sequential_; }
  void SetHasSequentialLayout(bool sequential) { sequential_ = sequential; }
  // True while an Update of this tree is being applied.
  bool IsUpdating() const { return updating_; }
  bool IsEmpty() const { return properties_.empty() && trees_.empty() && containers_.empty(); }

  // Raised once after an update of this tree has been applied.
  ::Engine::Event<> ObjectChanged;

  bool ContainsKey(std::string_view key) const;
  bool ContainsPropertyKey(std::string_view key) const { return properties_.Contains(key); }
  bool ContainsPropertyTreeKey(std::string_view key) const { return trees_.Contains(key); }
  bool ContainsContainerKey(std::string_view key) const { return containers_.Contains(key); }

  // The Add operations refuse (return false) a key that this tree already holds.
  bool AddProperty(std::string key, PropertyPtr property);
  bool AddProperty(std::string key, std::string value, JsonObjectType type = JsonObjectType::String);
  // Assigns text and kind when the property exists (true when the text changed), else adds it.
  bool AddOrUpdateProperty(std::string key, PropertyPtr property);
  bool RemoveProperty(std::string_view key) { return properties_.Erase(key); }
  bool AddPropertyTree(std::string key, TreePtr tree);
  bool RemovePropertyTree(std::string_view key) { return trees_.Erase(key); }
  bool AddContainer(std::string key, TreePtr container);
  bool RemoveContainer(std::string_view key) { return containers_.Erase(key); }
  // Removes whatever the key holds.
  void RemoveKey(std::string_view key);

  // Null when absent.
  PropertyPtr GetProperty(std::string_view key) const;
  TreePtr GetPropertyTree(std::string_view key) const;
  TreePtr GetContainer(std::string_view key) const;
  // The same through a path of nested tree keys separated by ConfigTreeSeparatorChar.
  PropertyPtr FindProperty(std::string_view path) const;
  TreePtr FindPropertyTree(std::string_view path) const;

  // Merges `other` in: sub-trees recursively, properties by value (see Merge). Change events
  // of the changed properties, then ObjectChanged of every updated tree, fire at the end.
  virtual void Update(const PropertyTree& other);

  // A deep copy without event subscriptions.
  TreePtr Clone() const;

 private:
  struct UpdateBatch {
    std::vector<PropertyPtr> changedProperties;
    std::vector<TreePtr> updatedTrees;
  };
  void Merge(const PropertyTree& other, UpdateBatch& batch);
  const PropertyTree* ParentOf(std::string_view path, std::string_view& leaf) const;

  OrderedMap<PropertyPtr> properties_;
  OrderedMap<TreePtr> trees_;
  OrderedMap<TreePtr> containers_;
  bool sequential_ = false;
  bool updating_ = false;
};

}  // namespace Tamrel
