// A node of GenericPriorityQueue: its priority, its slot in the heap and the order in which it was
// enqueued (which settles ties).
#pragma once

#include <cstdint>

namespace Tamrel::PriorityQueue {

template <class TPriority>
class GenericPriorityQueueNode {
 public:
  TPriority Priority{};
  std::int32_t QueueIndex = 0;
  std::int64_t InsertionIndex = 0;
};

}  // namespace Tamrel::PriorityQueue
