// The priority queues: smaller priorities first, ties in enqueue order, item-keyed operations on
// an item's earliest node, growth of the heap, and the heap staying valid through mixed use.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kit/core/Exceptions.h"
#include "kit/crosspromo/priorityqueue/GenericPriorityQueue.h"
#include "kit/crosspromo/priorityqueue/SimplePriorityQueue.h"

namespace {

using Tamrel::PriorityQueue::GenericPriorityQueue;
using Tamrel::PriorityQueue::GenericPriorityQueueNode;
using Tamrel::PriorityQueue::SimplePriorityQueue;

// Takes the queue by reference and empties it, so checks on its contents have to come before this
// call. The returned order is the one the heap really dequeues, which is what the tests compare.
std::vector<std::string> Drain(SimplePriorityQueue<std::string>& queue) {
  std::vector<std::string> order;
  while (queue.Count() > 0) order.push_back(queue.Dequeue());
  return order;
}

TEST(SimplePriorityQueue, SmallerFirstAndTiesInEnqueueOrder) {
  struct Case {
    std::vector<std::pair<std::string, float>> enqueued;
    std::vector<std::string> expected;
  };
  // In the third case c and f share priority 1, b and d share 2, and a and e share 3, so each pair
  // leaves in the order it was enqueued. In the last case the x at 0.25 leads, and the other x
  // precedes y because it was enqueued earlier at the same 0.5.
  const std::vector<Case> cases = {
      {{{"first", 2}, {"second", 1}, {"third", 2}}, {"second", "first", "third"}},
      {{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}}, {"a", "b", "c", "d", "e"}},
      {{{"a", 3}, {"b", 2}, {"c", 1}, {"d", 2}, {"e", 3}, {"f", 1}}, {"c", "f", "b", "d", "a", "e"}},
      {{{"x", 0.5f}, {"x", 0.25f}, {"y", 0.5f}}, {"x", "x", "y"}},
  };
  for (const auto& c : cases) {
    SimplePriorityQueue<std::string> queue;
    // Enqueues go through the interface and the draining through the class, so both views must
    // work on the same heap. First() leaves its item in place, since Drain still finds every one.
    Tamrel::PriorityQueue::IPriorityQueue<std::string, float>& any = queue;
    for (const auto& [item, priority] : c.enqueued) any.Enqueue(item, priority);
    EXPECT_EQ(any.First(), c.expected.front());
    EXPECT_TRUE(queue.IsValidQueue());
    EXPECT_EQ(Drain(queue), c.expected);
  }
}

TEST(SimplePriorityQueue, TiesStayInOrderAcrossManyNodes) {
  SimplePriorityQueue<std::string> queue;
  std::vector<std::string> expected;
  // Priorities cycle 0, 1, 2, giving 14, 13 and 13 items. The number in each name records the
  // enqueue order, so a swapped tie shows up.
  for (int i = 0; i < 40; ++i) queue.Enqueue("p" + std::to_string(i % 3) + "-" + std::to_string(i), static_cast<float>(i % 3));
  for (int p = 0; p < 3; ++p) {
    for (int i = p; i < 40; i += 3) expected.push_back("p" + std::to_string(p) + "-" + std::to_string(i));
  }
  EXPECT_EQ(Drain(queue), expected);
}

TEST(SimplePriorityQueue, ItemOperationsActOnTheEarliestNode) {
  SimplePriorityQueue<std::string> queue;
  queue.Enqueue("dup", 5);
  queue.Enqueue("other", 3);
  queue.Enqueue("dup", 7);
  // Moves the earlier "dup" from 5 to 1, ahead of "other" at 3, so it is dequeued next. The "dup"
  // at 7 remains.
  queue.UpdatePriority("dup", 1);
  EXPECT_EQ(queue.GetPriority("dup"), 1.0f);
  EXPECT_EQ(queue.Dequeue(), "dup");
  EXPECT_EQ(queue.GetPriority("dup"), 7.0f);  // the later node kept its priority
  queue.Remove("dup");
  EXPECT_FALSE(queue.Contains("dup"));
  EXPECT_TRUE(queue.Contains("other"));
  EXPECT_FALSE(queue.EnqueueWithoutDuplicates("other", 0));
  EXPECT_TRUE(queue.EnqueueWithoutDuplicates("new", 4));
  EXPECT_TRUE(queue.IsValidQueue());
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"other", "new"}));
}

TEST(SimplePriorityQueue, EmptyAndMissingItemsRaiseOrReportFalse) {
  SimplePriorityQueue<std::string> queue;
  // Compares the full message. An exception of another type is not caught here and fails the test
  // through gtest.
  const auto raises = [](auto&& call, const std::string& message) {
    try {
      call();
      ADD_FAILURE() << "no error for " << message;
    } catch (const Tamrel::InvalidOperationException& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  };
  raises([&] { queue.Dequeue(); }, "Cannot call Dequeue() on an empty queue");
  raises([&] { queue.First(); }, "Cannot call .First on an empty queue");
  raises([&] { queue.Remove("gone"); }, "Cannot call Remove() on a node which is not enqueued: gone");
  raises([&] { queue.UpdatePriority("gone", 1); }, "Cannot call UpdatePriority() on a node which is not enqueued: gone");
  raises([&] { queue.GetPriority("gone"); }, "Cannot call GetPriority() on a node which is not enqueued: gone");
  // Recognizable starting values, to show that a failed Try call leaves its output argument
  // untouched.
  std::string item = "untouched";
  float priority = -1;
  EXPECT_FALSE(queue.TryDequeue(item));
  EXPECT_FALSE(queue.TryFirst(item));
  EXPECT_FALSE(queue.TryRemove("gone"));
  EXPECT_FALSE(queue.TryUpdatePriority("gone", 1));
  EXPECT_FALSE(queue.TryGetPriority("gone", priority));
  EXPECT_EQ(item, "untouched");
  EXPECT_EQ(priority, -1.0f);
}

TEST(SimplePriorityQueue, TheEleventhNodeGrowsTheHeapTo21) {
  SimplePriorityQueue<int> queue;
  // Ten nodes fill the starting capacity exactly without growing it; the next one takes it from 10
  // to 21, twice the old size plus one.
  for (int i = 0; i < 10; ++i) queue.Enqueue(i, 1);
  EXPECT_EQ(queue.MaxSize(), 10);
  queue.Enqueue(10, 1);
  EXPECT_EQ(queue.MaxSize(), 21);
  EXPECT_EQ(queue.Count(), 11);
}

TEST(SimplePriorityQueue, AbsentItemsAreKeptApart) {
  SimplePriorityQueue<std::shared_ptr<int>> queue;
  // A null pointer is an item like any other: it can be found, counts as a duplicate, and leaves
  // after the item with the smaller priority.
  queue.Enqueue(nullptr, 2);
  const auto one = std::make_shared<int>(1);
  queue.Enqueue(one, 1);
  EXPECT_TRUE(queue.Contains(nullptr));
  EXPECT_FALSE(queue.EnqueueWithoutDuplicates(nullptr, 0));
  EXPECT_EQ(queue.Dequeue(), one);
  EXPECT_EQ(queue.Dequeue(), nullptr);
  EXPECT_FALSE(queue.Contains(nullptr));
}

// The priority and insertion index live in the job itself, and the queue works with pointers to
// jobs, so a job must stay at its address while it is queued.
struct Job : GenericPriorityQueueNode<int> {
  int id = 0;
};

// Random enqueues, removals, priority changes and dequeues keep a valid heap whose order
// matches a sorted reference (priority, then enqueue order).
TEST(GenericPriorityQueue, MixedUseKeepsTheHeapValidAndOrdered) {
  // A fixed seed gives the same sequence on every run, so a reported step can be reproduced.
  std::mt19937 random(7);
  // Sized once and never resized, because the queue and `queued` hold pointers into it.
  std::vector<Job> jobs(200);
  GenericPriorityQueue<Job, int> queue(200);
  std::vector<Job*> queued;
  for (int step = 0; step < 2000; ++step) {
    // Values 0 and 1 both enqueue, so the queue tends to fill; 2 removes and 3 changes a priority.
    // Dequeuing waits for the final comparison.
    const int action = static_cast<int>(random() % 4);
    if (action <= 1 && queue.Count() < queue.MaxSize()) {
      Job* job = nullptr;
      // Keeps the last job that is not queued. With 200 jobs and a capacity of 200, a queue that
      // is not full leaves at least one.
      for (auto& candidate : jobs)
        if (!queue.Contains(&candidate)) job = &candidate;
      if (!job) continue;
      queue.Enqueue(job, static_cast<int>(random() % 5));
      queued.push_back(job);
    } else if (action == 2 && !queued.empty()) {
      Job* job = queued[random() % queued.size()];
      queue.Remove(job);
      queue.ResetNode(job);
      std::erase(queued, job);
    } else if (action == 3 && !queued.empty()) {
      queue.UpdatePriority(queued[random() % queued.size()], static_cast<int>(random() % 5));
    }
    ASSERT_TRUE(queue.IsValidQueue()) << "step " << step;
  }
  // The insertion index settles equal priorities, so the order is total and std::sort need not be
  // stable.
  std::sort(queued.begin(), queued.end(), [](const Job* a, const Job* b) {
    return a->Priority != b->Priority ? a->Priority < b->Priority : a->InsertionIndex < b->InsertionIndex;
  });
  for (Job* expected : queued) EXPECT_EQ(queue.Dequeue(), expected);
  EXPECT_EQ(queue.Count(), 0);
}

}  // namespace
