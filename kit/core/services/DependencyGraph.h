// Depth-first topological sort over a list of items: predecessors come first, independent
// items keep their list order, and a cycle is an error naming the item met again.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Tamrel::Utility {

class DependencyGraph {
 public:
  using Predecessors = std::function<std::vector<std::size_t>(std::size_t)>;
  using Describe = std::function<std::string(std::size_t)>;

  // The indices 0..count-1 in dependency order. Throws InvalidOperationException
  // "Cyclic dependency found on item '{0}'" on a cycle.
  static std::vector<std::size_t> Sort(std::size_t count, const Predecessors& predecessors, const Describe& describe);
};

}  // namespace Tamrel::Utility
