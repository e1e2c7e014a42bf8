// A thread-safe priority queue of plain items over GenericPriorityQueue: smaller priorities first,
// equal priorities first in, first out. The same item may be queued more than once; item-keyed
// operations act on its earliest node. Every operation runs under one lock.
//
//   SimplePriorityQueue<std::string> queue;   // float priorities
//   queue.Enqueue("b", 2.0f);
//   queue.Enqueue("a", 1.0f);
//   queue.Dequeue();                           // "a"
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kit/core/Exceptions.h"
#include "kit/crosspromo/priorityqueue/GenericPriorityQueue.h"
#include "kit/crosspromo/priorityqueue/IPriorityQueue.h"

namespace Tamrel::PriorityQueue {

// Wraps each queued item in its own node and keeps that node in two places: the heap orders raw
// pointers, while per-item lists own the nodes. Enqueueing adds to both; dequeueing and removal
// take the node out of the heap first and then out of its list, which gives up ownership. Public
// methods lock mutex_ and then use the private helpers, which expect the lock to be held and must
// not call a public method, since std::mutex is not recursive. Finding an item is a linear scan
// with the equality function, so items need no hash or ordering.
template <class TItem>
using ItemEquality = std::function<bool(const TItem&, const TItem&)>;

namespace detail {

// Pointer-like items may be absent; they are kept apart from the item map.
template <class T>
bool IsAbsent(const T& item) {
  // The requires test also catches smart pointers and other types comparable with nullptr; a type
  // such as int takes the other branch and is never absent.
  if constexpr (std::is_pointer_v<T> || requires { item == nullptr; }) {
    return item == nullptr;
  } else {
    return false;
  }
}

// Used for exception messages. Tries the item itself, then what it points to, then a fixed word,
// so item types that fmt cannot print still compile.
template <class T>
std::string ItemText(const T& item) {
  if constexpr (fmt::is_formattable<T>::value) {
    return fmt::format("{}", item);
  } else if constexpr (requires { *item; } && fmt::is_formattable<std::remove_cvref_t<decltype(*item)>>::value) {
    return item ? fmt::format("{}", *item) : std::string("null");
  } else {
    return std::string(IsAbsent(item) ? "null" : "item");
  }
}

}  // namespace detail

template <class TItem, class TPriority = float>
class SimplePriorityQueue final : public IPriorityQueue<TItem, TPriority> {
 public:
  static constexpr std::int32_t INITIAL_QUEUE_SIZE = 10;

  SimplePriorityQueue() : SimplePriorityQueue(NaturalOrder<TPriority>(), std::equal_to<TItem>()) {}
  explicit SimplePriorityQueue(PriorityComparison<TPriority> comparer)
      : SimplePriorityQueue(std::move(comparer), std::equal_to<TItem>()) {}
  explicit SimplePriorityQueue(ItemEquality<TItem> equality)
      : SimplePriorityQueue(NaturalOrder<TPriority>(), std::move(equality)) {}
  SimplePriorityQueue(PriorityComparison<TPriority> comparer, ItemEquality<TItem> equality)
      : queue_(INITIAL_QUEUE_SIZE, std::move(comparer)), equality_(std::move(equality)) {}

  std::int32_t Count() const override {
    const std::lock_guard lock(mutex_);
    return queue_.Count();
  }
  // Room of the heap (grows as items are enqueued).
  std::int32_t MaxSize() const {
    const std::lock_guard lock(mutex_);
    return queue_.MaxSize();
  }

  void Enqueue(TItem item, TPriority priority) override {
    const std::lock_guard lock(mutex_);
    EnqueueLocked(std::move(item), priority);
  }

  bool EnqueueWithoutDuplicates(TItem item, TPriority priority) {
    const std::lock_guard lock(mutex_);
    // The check and the insertion share one hold of the lock, so two threads cannot both find the
    // item missing. Absent items count as duplicates of each other.
    if (NodesOf(item) != nullptr) return false;
    EnqueueLocked(std::move(item), priority);
    return true;
  }

  TItem Dequeue() override {
    const std::lock_guard lock(mutex_);
    if (queue_.Count() <= 0) throw InvalidOperationException("Cannot call Dequeue() on an empty queue");
    return DequeueLocked();
  }

  bool TryDequeue(TItem& item) {
    const std::lock_guard lock(mutex_);
    if (queue_.Count() <= 0) return false;
    // On an empty queue the method has already returned, so the caller's item is left untouched.
    item = DequeueLocked();
    return true;
  }

  TItem First() const override {
    const std::lock_guard lock(mutex_);
    if (queue_.Count() <= 0) throw InvalidOperationException("Cannot call .First on an empty queue");
    return queue_.First()->Data;
  }

  bool TryFirst(TItem& item) const {
    const std::lock_guard lock(mutex_);
    if (queue_.Count() <= 0) return false;
    item = queue_.First()->Data;
    return true;
  }

  void Remove(const TItem& item) override {
    const std::lock_guard lock(mutex_);
    if (!RemoveLocked(item)) throw InvalidOperationException("Cannot call Remove() on a node which is not enqueued: " + detail::ItemText(item));
  }

  bool TryRemove(const TItem& item) {
    const std::lock_guard lock(mutex_);
    return RemoveLocked(item);
  }

  void UpdatePriority(const TItem& item, TPriority priority) override {
    const std::lock_guard lock(mutex_);
    auto* nodes = NodesOf(item);
    if (!nodes) throw InvalidOperationException("Cannot call UpdatePriority() on a node which is not enqueued: " + detail::ItemText(item));
    // Only the earliest node changes; other nodes of an equal item keep their priorities.
    queue_.UpdatePriority(nodes->front().get(), priority);
  }

  bool TryUpdatePriority(const TItem& item, TPriority priority) {
    const std::lock_guard lock(mutex_);
    auto* nodes = NodesOf(item);
    if (!nodes) return false;
    queue_.UpdatePriority(nodes->front().get(), priority);
    return true;
  }

  TPriority GetPriority(const TItem& item) const {
    const std::lock_guard lock(mutex_);
    const auto* nodes = NodesOf(item);
    if (!nodes) throw InvalidOperationException("Cannot call GetPriority() on a node which is not enqueued: " + detail::ItemText(item));
    // The front node is the first enqueued, not the most urgent: with "a" queued at 5 and then at
    // 1, this gives 5, although the node at 1 is dequeued first.
    return nodes->front()->Priority;
  }

  bool TryGetPriority(const TItem& item, TPriority& priority) const {
    const std::lock_guard lock(mutex_);
    const auto* nodes = NodesOf(item);
    if (!nodes) return false;
    priority = nodes->front()->Priority;
    return true;
  }

  bool Contains(const TItem& item) const override {
    const std::lock_guard lock(mutex_);
    return NodesOf(item) != nullptr;
  }

  void Clear() override {
    const std::lock_guard lock(mutex_);
    // The heap goes first because it holds raw pointers to nodes that the two lists own and
    // destroy.
    queue_.Clear();
    itemToNodesCache_.clear();
    nullNodesCache_.clear();
  }

  // A copy of the items in heap order, taken under the lock.
  std::vector<TItem> Snapshot() const {
    const std::lock_guard lock(mutex_);
    std::vector<TItem> items;
    items.reserve(static_cast<std::size_t>(queue_.Count()));
    // Heap order is not sorted order, so the result should not be read as the sequence in which
    // items would be dequeued.
    for (const SimpleNode* node : queue_) items.push_back(node->Data);
    return items;
  }

  bool IsValidQueue() const {
    const std::lock_guard lock(mutex_);
    // Checks both directions: each listed node must be in the heap, and each heap node must be in
    // the list found for its item. The heap then checks its own ordering.
    const auto inHeap = [this](SimpleNode* node) { return queue_.Contains(node); };
    for (const auto& [item, nodes] : itemToNodesCache_) {
      if (!std::all_of(nodes.begin(), nodes.end(), [&](const auto& node) { return inHeap(node.get()); })) return false;
    }
    if (!std::all_of(nullNodesCache_.begin(), nullNodesCache_.end(), [&](const auto& node) { return inHeap(node.get()); })) return false;
    for (SimpleNode* node : queue_) {
      const auto* nodes = NodesOf(node->Data);
      if (!nodes || std::none_of(nodes->begin(), nodes->end(), [node](const auto& n) { return n.get() == node; })) return false;
    }
    return queue_.IsValidQueue();
  }

 private:
  // Inherits the heap's bookkeeping fields, so the heap works on this object directly. Its address
  // must not change while queued, which is why the lists hold unique_ptr rather than nodes by
  // value.
  struct SimpleNode : GenericPriorityQueueNode<TPriority> {
    explicit SimpleNode(TItem data) : Data(std::move(data)) {}
    TItem Data;
  };
  using NodeList = std::vector<std::unique_ptr<SimpleNode>>;

  NodeList* NodesOf(const TItem& item) {
    // Shares the const scan; casting const away is allowed because this overload runs on a
    // non-const queue.
    return const_cast<NodeList*>(std::as_const(*this).NodesOf(item));
  }
  // Null means the item is not queued. Callers take front() of a result unchecked, relying on
  // Forget to drop an entry once its list is empty. The pointer lasts only until entries are added
  // to or erased from itemToNodesCache_.
  const NodeList* NodesOf(const TItem& item) const {
    if (detail::IsAbsent(item)) return nullNodesCache_.empty() ? nullptr : &nullNodesCache_;
    for (const auto& [key, nodes] : itemToNodesCache_) {
      if (equality_(key, item)) return &nodes;
    }
    return nullptr;
  }

  void EnqueueLocked(TItem item, TPriority priority) {
    NodeList* nodes = nullptr;
    if (detail::IsAbsent(item)) {
      nodes = &nullNodesCache_;
    } else {
      nodes = NodesOf(item);
      // The key is a copy, since the item itself is moved into the node below. TItem must
      // therefore be copyable.
      if (!nodes) nodes = &itemToNodesCache_.emplace_back(item, NodeList{}).second;
    }
    auto node = std::make_unique<SimpleNode>(std::move(item));
    // The heap has a fixed room, so it must grow before the insertion: 10 becomes 21, then 43.
    if (queue_.Count() == queue_.MaxSize()) queue_.Resize(queue_.MaxSize() * 2 + 1);
    queue_.Enqueue(node.get(), priority);
    // Moving the unique_ptr does not move the node, so the pointer already in the heap stays
    // valid.
    nodes->push_back(std::move(node));
  }

  // Drops `node` from its item's list (and the item's entry once the list is empty).
  std::unique_ptr<SimpleNode> Forget(const SimpleNode* node) {
    // The list is found through the node's own Data, so Data must still be intact here and the
    // node must be listed; the search result is used without a check.
    NodeList* nodes = NodesOf(node->Data);
    const auto found = std::find_if(nodes->begin(), nodes->end(), [node](const auto& n) { return n.get() == node; });
    // Ownership is taken out before the erase, which would otherwise destroy the node.
    std::unique_ptr<SimpleNode> owned = std::move(*found);
    nodes->erase(found);
    if (nodes->empty() && nodes != &nullNodesCache_) {
      // The entry is recognised by the address of its list, without calling equality_ again.
      // `nodes` dangles afterwards.
      std::erase_if(itemToNodesCache_, [nodes](const auto& entry) { return &entry.second == nodes; });
    }
    return owned;
  }

  TItem DequeueLocked() {
    SimpleNode* const top = queue_.Dequeue();
    // Forget has to run before Data is moved out, because it looks the item up by that value.
    return std::move(Forget(top)->Data);
  }

  bool RemoveLocked(const TItem& item) {
    NodeList* nodes = NodesOf(item);
    if (!nodes) return false;
    SimpleNode* const node = nodes->front().get();
    queue_.Remove(node);
    // The returned owner is discarded, which destroys the node; the heap let go of it on the line
    // before.
    Forget(node);
    return true;
  }

  // Mutable so that const queries can lock it too.
  mutable std::mutex mutex_;
  GenericPriorityQueue<SimpleNode, TPriority> queue_;
  // Items in first-enqueue order with their nodes in enqueue order; compared by equality_.
  std::vector<std::pair<TItem, NodeList>> itemToNodesCache_;
  // Nodes of absent items, held here so that equality_ is never called with one.
  NodeList nullNodesCache_;
  ItemEquality<TItem> equality_;
};

}  // namespace Tamrel::PriorityQueue
