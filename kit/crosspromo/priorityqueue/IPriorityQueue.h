// The operations of the priority queues: IPriorityQueue for every queue, IFixedSizePriorityQueue
// for heaps of caller-owned nodes with a fixed room. TItem is what is queued: a node pointer for
// GenericPriorityQueue, a plain item for SimplePriorityQueue.
#pragma once

#include <cstdint>

namespace Tamrel::PriorityQueue {

template <class TItem, class TPriority>
class IPriorityQueue {
 public:
  virtual ~IPriorityQueue() = default;
  virtual void Enqueue(TItem node, TPriority priority) = 0;
  virtual TItem Dequeue() = 0;
  virtual void Clear() = 0;
  virtual bool Contains(const TItem& node) const = 0;
  virtual void Remove(const TItem& node) = 0;
  virtual void UpdatePriority(const TItem& node, TPriority priority) = 0;
  virtual TItem First() const = 0;
  virtual std::int32_t Count() const = 0;
};

template <class TItem, class TPriority>
class IFixedSizePriorityQueue : public IPriorityQueue<TItem, TPriority> {
 public:
  virtual void Resize(std::int32_t maxNodes) = 0;
  virtual std::int32_t MaxSize() const = 0;
  virtual void ResetNode(const TItem& node) = 0;
};

}  // namespace Tamrel::PriorityQueue
