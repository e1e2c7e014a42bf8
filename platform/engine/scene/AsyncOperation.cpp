// Background scene load operations.
#include "engine/scene/AsyncOperation.h"

namespace Engine {

// The worker writes into this object through a raw pointer, and destroying a joinable std::thread
// would terminate the process.
AsyncOperation::~AsyncOperation() {
  if (worker_.joinable()) worker_.join();
}

void AsyncOperation::Awaiter::await_suspend(Routine::Handle routine) const {
  const AsyncOperation* op = operation;
  detail::WaitForCondition(routine, [op] { return op->isDone(); });
}

}  // namespace Engine
