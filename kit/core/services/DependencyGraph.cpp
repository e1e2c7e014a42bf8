// Iterative depth-first sort, so long chains cannot exhaust the stack.
#include "kit/core/services/DependencyGraph.h"

#include <fmt/format.h>

#include <utility>

#include "kit/core/Exceptions.h"

namespace Tamrel::Utility {

// Orders the indices by depth-first search with an explicit stack: a frame hands out its item's
// predecessors one by one, and the item is appended only when that list is used up. With three
// items where 0 depends on 2, the result is 2, 0, 1.
std::vector<std::size_t> DependencyGraph::Sort(std::size_t count, const Predecessors& predecessors,
                                               const Describe& describe) {
  enum class Mark { None, Visiting, Placed };
  std::vector<Mark> marks(count, Mark::None);
  std::vector<std::size_t> sorted;
  sorted.reserve(count);
  struct Frame {
    std::size_t item;
    std::vector<std::size_t> before;
    std::size_t next = 0;
  };
  for (std::size_t root = 0; root < count; ++root) {
    if (marks[root] != Mark::None) continue;
    std::vector<Frame> stack;
    marks[root] = Mark::Visiting;
    stack.push_back({root, predecessors(root)});
    while (!stack.empty()) {
      // This reference is dead after either pop_back or push_back, so next is advanced before a
      // new frame is pushed.
      Frame& top = stack.back();
      if (top.next == top.before.size()) {
        marks[top.item] = Mark::Placed;
        sorted.push_back(top.item);
        stack.pop_back();
        continue;
      }
      const std::size_t p = top.before[top.next++];
      if (p >= count || marks[p] == Mark::Placed) continue;
      // Visiting means p is still on the stack below, so it depends on itself.
      if (marks[p] == Mark::Visiting)
        throw InvalidOperationException(fmt::format("Cyclic dependency found on item '{0}'", describe(p)));
      marks[p] = Mark::Visiting;
      stack.push_back({p, predecessors(p)});
    }
  }
  return sorted;
}

}  // namespace Tamrel::Utility
