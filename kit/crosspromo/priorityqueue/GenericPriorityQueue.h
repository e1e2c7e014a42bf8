// A fixed-size binary min-heap of caller-owned nodes. Smaller priorities come out first; equal
// priorities come out in the order they were enqueued. Not synchronized; the caller keeps Count
// below MaxSize (Resize grows it) and keeps every enqueued node alive while it is queued.
//
//   struct Job : GenericPriorityQueueNode<float> { std::string name; };
//   GenericPriorityQueue<Job, float> queue(8);
//   queue.Enqueue(&job, 2.0f);
//   Job* next = queue.Dequeue();
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "kit/crosspromo/priorityqueue/GenericPriorityQueueNode.h"
#include "kit/crosspromo/priorityqueue/IPriorityQueue.h"

namespace Tamrel::PriorityQueue {

// Negative when the first priority is smaller, positive when larger, zero on a tie.
template <class TPriority>
using PriorityComparison = std::function<int(const TPriority&, const TPriority&)>;

// Builds the default comparer from operator< alone, so a priority type needs no other operator.
// Values with no order between them, such as a floating-point NaN and a number, count as a tie.
template <class TPriority>
PriorityComparison<TPriority> NaturalOrder() {
  return [](const TPriority& a, const TPriority& b) { return a < b ? -1 : (b < a ? 1 : 0); };
}

// Slot 0 stays empty, so the parent of slot i is i / 2 and its children are 2i and 2i + 1. Each
// node also carries its slot in QueueIndex, which lets Remove and UpdatePriority reach it without
// a search; every move must therefore update both the array and the node. A node can be in one
// queue at a time.
template <class TItem, class TPriority>
  requires std::is_base_of_v<GenericPriorityQueueNode<TPriority>, TItem>
class GenericPriorityQueue final : public IFixedSizePriorityQueue<TItem*, TPriority> {
 public:
  explicit GenericPriorityQueue(std::int32_t maxNodes) : GenericPriorityQueue(maxNodes, NaturalOrder<TPriority>()) {}
  GenericPriorityQueue(std::int32_t maxNodes, PriorityComparison<TPriority> comparer)
      : nodes_(static_cast<std::size_t>(maxNodes) + 1, nullptr), comparer_(std::move(comparer)) {}

  std::int32_t Count() const override { return numNodes_; }
  std::int32_t MaxSize() const override { return static_cast<std::int32_t>(nodes_.size()) - 1; }
  // Null when the queue is empty, because removing the last node clears slot 1.
  TItem* First() const override { return nodes_[1]; }

  void Enqueue(TItem* node, TPriority priority) override {
    node->Priority = priority;
    ++numNodes_;
    nodes_[static_cast<std::size_t>(numNodes_)] = node;
    node->QueueIndex = numNodes_;
    node->InsertionIndex = numNodesEverEnqueued_++;
    CascadeUp(node);
  }

  // Needs at least one queued node. The last node fills the gap at the top and then sinks to its
  // place.
  TItem* Dequeue() override {
    TItem* const top = nodes_[1];
    // Without this case the general path would clear slot 1 and CascadeDown would put the removed
    // node back into it.
    if (numNodes_ == 1) {
      nodes_[1] = nullptr;
      numNodes_ = 0;
      return top;
    }
    TItem* const last = nodes_[static_cast<std::size_t>(numNodes_)];
    nodes_[1] = last;
    last->QueueIndex = 1;
    nodes_[static_cast<std::size_t>(numNodes_)] = nullptr;
    // The count has to drop before CascadeDown, which uses it as the limit of the heap.
    --numNodes_;
    CascadeDown(last);
    return top;
  }

  void Clear() override {
    std::fill(nodes_.begin() + 1, nodes_.begin() + 1 + numNodes_, nullptr);
    numNodes_ = 0;
  }

  // An outdated QueueIndex gives no false match, because the slot must hold this very node. After
  // ResetNode the index is 0, and slot 0 is null.
  bool Contains(TItem* const& node) const override {
    const auto index = node->QueueIndex;
    return index >= 0 && index < static_cast<std::int32_t>(nodes_.size()) && nodes_[static_cast<std::size_t>(index)] == node;
  }

  // The node must be queued here, since its QueueIndex is taken as it stands.
  void Remove(TItem* const& node) override {
    // The last slot has no children, so dropping it leaves the heap order as it was.
    if (node->QueueIndex == numNodes_) {
      nodes_[static_cast<std::size_t>(numNodes_)] = nullptr;
      --numNodes_;
      return;
    }
    TItem* const last = nodes_[static_cast<std::size_t>(numNodes_)];
    nodes_[static_cast<std::size_t>(node->QueueIndex)] = last;
    last->QueueIndex = node->QueueIndex;
    nodes_[static_cast<std::size_t>(numNodes_)] = nullptr;
    --numNodes_;
    // The moved node may come from another branch, so it can belong above or below the gap.
    OnNodeUpdated(last);
  }

  void UpdatePriority(TItem* const& node, TPriority priority) override {
    node->Priority = priority;
    OnNodeUpdated(node);
  }

  void Resize(std::int32_t maxNodes) override {
    std::vector<TItem*> resized(static_cast<std::size_t>(maxNodes) + 1, nullptr);
    const auto highest = std::min(maxNodes, numNodes_);
    // With 3 nodes queued this copies slots 0 to 3. Nodes keep their slots, so no QueueIndex
    // changes.
    std::copy(nodes_.begin(), nodes_.begin() + highest + 1, resized.begin());
    nodes_ = std::move(resized);
  }

  // Meant for a node that has left the queue; a queued one would lose track of its slot.
  void ResetNode(TItem* const& node) override { node->QueueIndex = 0; }

  // Slots 1 to Count in heap order (not priority order).
  auto begin() const { return nodes_.begin() + 1; }
  auto end() const { return nodes_.begin() + 1 + numNodes_; }

  // Compares each parent with its children, but does not check QueueIndex or the count.
  bool IsValidQueue() const {
    for (std::size_t i = 1; i < nodes_.size(); ++i) {
      if (!nodes_[i]) continue;
      for (const auto child : {2 * i, 2 * i + 1}) {
        if (child < nodes_.size() && nodes_[child] && HasHigherPriority(nodes_[child], nodes_[i])) return false;
      }
    }
    return true;
  }

 private:
  // On equal priorities the lower InsertionIndex wins: of two nodes at 2.0 with indexes 4 and 7,
  // the first comes out earlier.
  bool HasHigherPriority(const TItem* higher, const TItem* lower) const {
    const int order = comparer_(higher->Priority, lower->Priority);
    return order < 0 || (order == 0 && higher->InsertionIndex < lower->InsertionIndex);
  }

  void Place(TItem* node, std::int32_t index) {
    nodes_[static_cast<std::size_t>(index)] = node;
    node->QueueIndex = index;
  }

  // Moves parents down into the gap and writes the node once, at the end. With priorities 1, 3, 2
  // in slots 1 to 3 and a new 0 in slot 4, the 3 moves to slot 4, the 1 to slot 2, and the 0 lands
  // in slot 1.
  void CascadeUp(TItem* node) {
    std::int32_t index = node->QueueIndex;
    while (index > 1) {
      const std::int32_t parentIndex = index / 2;
      TItem* const parent = nodes_[static_cast<std::size_t>(parentIndex)];
      if (HasHigherPriority(parent, node)) break;
      Place(parent, index);
      index = parentIndex;
    }
    Place(node, index);
  }

  // Moves the child that comes out first up into the gap. With 5 in slot 1 above 3 and 2, the 2
  // moves to slot 1 and the 5 ends in slot 3.
  void CascadeDown(TItem* node) {
    std::int32_t index = node->QueueIndex;
    while (true) {
      const std::int32_t left = index * 2;
      if (left > numNodes_) break;
      const std::int32_t right = left + 1;
      TItem* const leftNode = nodes_[static_cast<std::size_t>(left)];
      if (HasHigherPriority(leftNode, node)) {
        // A left child without a sibling is in the last slot, so nothing lies below it and the
        // walk can stop.
        if (right > numNodes_) {
          Place(leftNode, index);
          index = left;
          break;
        }
        TItem* const rightNode = nodes_[static_cast<std::size_t>(right)];
        if (HasHigherPriority(leftNode, rightNode)) {
          Place(leftNode, index);
          index = left;
        } else {
          Place(rightNode, index);
          index = right;
        }
        continue;
      }
      // The left child stays below the node here, but the right one may still have to move up.
      if (right > numNodes_) break;
      TItem* const rightNode = nodes_[static_cast<std::size_t>(right)];
      if (!HasHigherPriority(rightNode, node)) break;
      Place(rightNode, index);
      index = right;
    }
    Place(node, index);
  }

  void OnNodeUpdated(TItem* node) {
    // For the top node this gives 0, which means no parent, so it can only sink.
    const std::int32_t parentIndex = node->QueueIndex / 2;
    if (parentIndex > 0 && HasHigherPriority(node, nodes_[static_cast<std::size_t>(parentIndex)])) {
      CascadeUp(node);
    } else {
      CascadeDown(node);
    }
  }

  std::int32_t numNodes_ = 0;
  std::vector<TItem*> nodes_;
  // Not reset by Clear, so insertion indexes keep growing for the life of the queue.
  std::int64_t numNodesEverEnqueued_ = 0;
  PriorityComparison<TPriority> comparer_;
};

}  // namespace Tamrel::PriorityQueue
