// Members, paths and the update merge of configuration trees.
#include "kit/core/config/PropertyTree.h"

#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"

namespace Tamrel {

// Stores the members of a tree node in three maps, resolves slash-separated paths and merges one
// tree into another. The Add methods check all three maps before inserting, which keeps a key to
// one member, while Merge writes to the maps directly and upholds that itself. Update runs in two
// phases: Merge recurses through the sub-trees and collects what changed in a batch, then the
// events are raised from that batch.
bool PropertyTree::ContainsKey(std::string_view key) const {
  return properties_.Contains(key) || trees_.Contains(key) || containers_.Contains(key);
}

bool PropertyTree::AddProperty(std::string key, PropertyPtr property) {
  if (!property) throw ArgumentNullException("property");
  if (ContainsKey(key)) return false;
  return properties_.Insert(std::move(key), std::move(property));
}

bool PropertyTree::AddProperty(std::string key, std::string value, JsonObjectType type) {
  return AddProperty(std::move(key), std::make_shared<JsonProperty>(std::move(value), type));
}

bool PropertyTree::AddOrUpdateProperty(std::string key, PropertyPtr property) {
  if (!property) throw ArgumentNullException("property");
  // An existing property is overwritten in place, so pointers to it and subscriptions on its cell
  // stay good. A key held by a tree or container is refused by AddProperty, so false can mean
  // either unchanged text or a refusal.
  if (const auto existing = GetProperty(key)) return existing->Assign(*property);
  return AddProperty(std::move(key), std::move(property));
}

bool PropertyTree::AddPropertyTree(std::string key, TreePtr tree) {
  if (!tree) throw ArgumentNullException("tree");
  if (ContainsKey(key)) return false;
  return trees_.Insert(std::move(key), std::move(tree));
}

bool PropertyTree::AddContainer(std::string key, TreePtr container) {
  if (!container) throw ArgumentNullException("container");
  if (ContainsKey(key)) return false;
  // Marked only once the key is accepted, so a refused container is left as it was.
  container->SetHasSequentialLayout(true);
  return containers_.Insert(std::move(key), std::move(container));
}

void PropertyTree::RemoveKey(std::string_view key) {
  properties_.Erase(key);
  trees_.Erase(key);
  containers_.Erase(key);
}

PropertyTree::PropertyPtr PropertyTree::GetProperty(std::string_view key) const {
  const auto* found = properties_.Find(key);
  return found ? *found : nullptr;
}

PropertyTree::TreePtr PropertyTree::GetPropertyTree(std::string_view key) const {
  const auto* found = trees_.Find(key);
  return found ? *found : nullptr;
}

PropertyTree::TreePtr PropertyTree::GetContainer(std::string_view key) const {
  const auto* found = containers_.Find(key);
  return found ? *found : nullptr;
}

// Only nested trees are searched, so a path cannot lead through an array. For "a/b/c" the walk
// enters a, then b, and leaves c as the leaf; without a slash the parent is this tree and the leaf
// the whole path.
const PropertyTree* PropertyTree::ParentOf(std::string_view path, std::string_view& leaf) const {
  const PropertyTree* tree = this;
  for (std::size_t slash = path.find(ConfigTreeSeparatorChar); slash != std::string_view::npos;
       slash = path.find(ConfigTreeSeparatorChar)) {
    const auto* next = tree->trees_.Find(path.substr(0, slash));
    if (next == nullptr) return nullptr;
    tree = next->get();
    path.remove_prefix(slash + 1);
  }
  leaf = path;
  return tree;
}

PropertyTree::PropertyPtr PropertyTree::FindProperty(std::string_view path) const {
  std::string_view leaf;
  const PropertyTree* parent = ParentOf(path, leaf);
  return parent ? parent->GetProperty(leaf) : nullptr;
}

PropertyTree::TreePtr PropertyTree::FindPropertyTree(std::string_view path) const {
  std::string_view leaf;
  const PropertyTree* parent = ParentOf(path, leaf);
  return parent ? parent->GetPropertyTree(leaf) : nullptr;
}

void PropertyTree::Update(const PropertyTree& other) {
  // Merging a tree into itself would change the container map while iterating over it.
  if (&other == this) return;
  UpdateBatch batch;
  Merge(other, batch);
  // Only now that every change is in do listeners see them.
  for (const auto& property : batch.changedProperties) property->Cell().RaiseChanged();
  // Merge queues nested trees before the trees around them, so events run from the inside out.
  for (const auto& tree : batch.updatedTrees) tree->ObjectChanged();
  ObjectChanged();
}

void PropertyTree::Merge(const PropertyTree& other, UpdateBatch& batch) {
  updating_ = true;
  for (const auto& [key, tree] : other.trees_) {
    if (const auto mine = GetPropertyTree(key)) {
      if (mine.get() == tree.get()) continue;
      mine->Merge(*tree, batch);
      batch.updatedTrees.push_back(mine);
    } else {
      RemoveKey(key);
      trees_.Insert(key, tree->Clone());
    }
  }
  // Arrays are replaced as a whole: element-wise merging has no meaning for positions.
  for (const auto& [key, container] : other.containers_) {
    RemoveKey(key);
    containers_.Insert(key, container->Clone());
  }
  for (const auto& [key, property] : other.properties_) {
    if (trees_.Contains(key) || containers_.Contains(key)) {
      // A null replaces the whole tree or array with a null property; for other texts the old
      // member stays.
      if (property->Value() == JsonProperty::NullText) {
        RemoveKey(key);
        properties_.Insert(key, property->Clone());
      } else {
        Log::Warning("The change from PropertyTree to Property is not supported for values other than 'null'!");
      }
    } else if (const auto mine = GetProperty(key)) {
      if (mine->Assign(*property)) batch.changedProperties.push_back(mine);
    } else {
      // A new property is not queued for its own event; only ObjectChanged of its tree tells of
      // it.
      properties_.Insert(key, property->Clone());
    }
  }
  // Cleared before Update raises this merge's events, so their listeners do not find the tree
  // still updating.
  updating_ = false;
}

PropertyTree::TreePtr PropertyTree::Clone() const {
  auto copy = std::make_shared<PropertyTree>(sequential_);
  for (const auto& [key, property] : properties_) copy->properties_.Insert(key, property->Clone());
  for (const auto& [key, tree] : trees_) copy->trees_.Insert(key, tree->Clone());
  for (const auto& [key, container] : containers_) copy->containers_.Insert(key, container->Clone());
  return copy;
}

}  // namespace Tamrel
