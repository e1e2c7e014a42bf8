// The milestone listeners, guarded for writers on any thread.
#include "engine/log/Milestones.h"

#include <mutex>
#include <utility>
#include <vector>

namespace Engine {
namespace {

// Keeps one process-wide list of callbacks and hands each milestone to them in registration order,
// on the writer's thread. One mutex covers registering, removing and delivering, so these never
// overlap.
struct Listeners {
  std::mutex mutex;
  std::vector<std::pair<int, Milestones::Listener>> list;
  int next = 1;
};

Listeners& Shared() {
  static Listeners listeners;
  return listeners;
}

}  // namespace

void Milestones::Write(std::string_view subsystem, std::string_view text) {
  Listeners& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  if (shared.list.empty()) return;
  const Milestone milestone{std::string(subsystem), std::string(text)};
  // The mutex stays locked during these calls and is not recursive, so a listener must not call
  // Write either.
  for (const auto& [token, listener] : shared.list) listener(milestone);
}

int Milestones::Listen(Listener listener) {
  Listeners& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  shared.list.emplace_back(shared.next, std::move(listener));
  return shared.next++;
}

void Milestones::Unlisten(int token) {
  Listeners& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  std::erase_if(shared.list, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace Engine
