// Main-thread hand-over queue and named worker threads.
#include "kit/core/utility/ThreadUtility.h"

#include <cxxabi.h>
#include <pthread.h>

#include <deque>
#include <exception>
#include <mutex>
#include <typeinfo>

#include "engine/runtime/Runtime.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Utility {

// Hands callbacks from other threads to the main thread and runs methods on named worker threads.
// ExecuteOnMainThread calls back at once on the main thread; elsewhere it pushes a Node onto the
// lock-free list AwaitingCallbacks, which InvokeAwaitingCallbacks later empties and runs in the
// order queued. SetMainThreadId has to run on the main thread first, because until then no thread
// counts as main and callbacks are only queued. The two thread starters log a start and a result,
// then call their callback directly, not through that queue.
struct ThreadUtility::Node {
  Callback callback;
  Node* next = nullptr;
};

// A default id stands for no thread, so IsMainThread() is false until an id is stored.
std::atomic<std::thread::id> ThreadUtility::mainThreadId{};
std::atomic<ThreadUtility::Node*> ThreadUtility::AwaitingCallbacks{nullptr};
std::atomic<bool> ThreadUtility::wasDispatched{false};

namespace {

// Callbacks taken from the queue but not run because an earlier one threw; only the main
// thread touches them. The lock only guards against a misuse from two threads; it is
// recursive so that a callback may itself dispatch the queue.
struct Leftovers {
  std::recursive_mutex mutex;
  std::deque<ThreadUtility::Callback> callbacks;
};

Leftovers& Left() {
  static Leftovers leftovers;
  return leftovers;
}

void NameThisThread(const std::string& name) {
  // Linux keeps 15 characters of a thread name.
  const std::string shortName = name.substr(0, 15);
  // The limit is 16 bytes with the closing zero; a longer name is refused, not shortened.
  pthread_setname_np(pthread_self(), shortName.c_str());
}

// The start of a method's own thread: its name, the check for a target, the start line.
// False when there is nothing to run.
bool BeginThread(const std::string& methodName, bool hasTarget) {
  NameThisThread(methodName);
  if (!hasTarget) {
    Log::Error("Target method passed to the thread is null");
    return false;
  }
  Log::InfoFormat("[Thread / {0}] Started", methodName);
  return true;
}

std::string TypeName(const std::exception& error) {
  // typeid on a reference to a polymorphic object names the thrown class, not std::exception.
  const char* raw = typeid(error).name();
  int status = 0;
  // The demangled text is allocated with malloc, so it must be released with free.
  const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? demangled.get() : raw;
}

// The outcome text of a target that threw, with its log line.
std::string Classify(const std::string& methodName, std::exception_ptr error) {
  try {
    // Rethrown so that the catch clauses can sort it by type; the abort clause has to stand before
    // the general one.
    std::rethrow_exception(error);
  } catch (const ThreadAbortException&) {
    Log::Error("Thread aborted while executing " + methodName);
    return "Aborted";
  } catch (const std::exception& failure) {
    // An exception thrown with std::throw_with_nested also derives from std::nested_exception. The
    // null check matters because rethrow_nested() without a stored exception ends the process.
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&failure); nested && nested->nested_ptr()) {
      try {
        nested->rethrow_nested();
      } catch (const ThreadAbortException&) {
        Log::Error("Thread aborted with nested exception while executing " + methodName);
        return "Aborted with nested exception";
      } catch (...) {
      }
    }
    Log::ErrorFormat("Exception while executing thread:\n{0}", TypeName(failure) + ": " + failure.what());
    return "Unexpected error";
  } catch (...) {
    Log::ErrorFormat("Exception while executing thread:\n{0}", std::string_view("unknown exception"));
    return "Unexpected error";
  }
}

}  // namespace

void ThreadUtility::SetMainThreadId() { mainThreadId.store(std::this_thread::get_id(), std::memory_order_release); }

void ThreadUtility::InstallStartupHook() {
  ::Engine::Runtime::Current().AddStartupHook(::Engine::StartupHook::BeforeSceneLoad, [] { SetMainThreadId(); });
}

bool ThreadUtility::IsMainThread() { return std::this_thread::get_id() == mainThreadId.load(std::memory_order_acquire); }

void ThreadUtility::ExecuteOnMainThread(Callback callback) {
  if (!callback) return;
  const bool onMain = IsMainThread();
  if (onMain && !wasDispatched.load(std::memory_order_acquire)) {
    Log::Warning(
        "The main thread dispatcher method was never called. Make sure that the method "
        "ThreadUtility.InvokeAwaitingCallbacks is invoked, or that ComponentHost service is installed for Engine.");
  }
  // Runs ahead of callbacks that other threads queued earlier, since it does not pass through the
  // queue.
  if (onMain) {
    callback();
    return;
  }
  auto node = std::make_unique<Node>();
  node->callback = std::move(callback);
  node->next = AwaitingCallbacks.load(std::memory_order_relaxed);
  Node* const pushed = node.get();
  // On failure the exchange writes the current head into node->next, so the empty loop retries
  // with a fresh link. The release order makes the callback visible to the thread that takes the
  // list.
  while (!AwaitingCallbacks.compare_exchange_weak(node->next, pushed, std::memory_order_release, std::memory_order_relaxed)) {
  }
  node.release();  // owned by the queue until InvokeAwaitingCallbacks takes it back
}

void ThreadUtility::InvokeAwaitingCallbacks() {
  wasDispatched.store(true, std::memory_order_release);
  Leftovers& left = Left();
  const std::lock_guard lock(left.mutex);
  // Take the whole stack (newest first) and reverse it into the order queued.
  std::unique_ptr<Node> taken(AwaitingCallbacks.exchange(nullptr, std::memory_order_acquire));
  std::deque<Callback> batch;
  while (taken) {
    // With A, B and C queued, the list reads C, B, A; pushing each to the front gives A, B, C.
    batch.push_front(std::move(taken->callback));
    // The next pointer is read before reset deletes the node that holds it.
    taken.reset(taken->next);
  }
  // Callbacks left from an earlier call stay ahead of the new batch, which keeps the order queued.
  left.callbacks.insert(left.callbacks.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
  while (!left.callbacks.empty()) {
    // Taken out before the call: if it throws, it is not run again and the rest wait for the next
    // dispatch. A nested dispatch likewise carries on with the ones after it.
    Callback next = std::move(left.callbacks.front());
    left.callbacks.pop_front();
    next();
  }
}

std::jthread ThreadUtility::RunMethodInThread(std::string methodName, std::function<void()> targetMethod, Callback callback) {
  // A jthread joins in its destructor, so a caller that drops the result waits for the target to
  // finish.
  return std::jthread([methodName = std::move(methodName), target = std::move(targetMethod), callback = std::move(callback)] {
    // Without a target the thread ends here and the callback is not called.
    if (!BeginThread(methodName, static_cast<bool>(target))) return;
    std::string result = "Success";
    try {
      target();
    } catch (...) {
      result = Classify(methodName, std::current_exception());
    }
    Log::InfoFormat("[Thread / {0}] Result: {1}", methodName, result);
    // Called on the worker thread after success and failure alike. It stands outside the try, so
    // it must not throw: an exception leaving a thread ends the process.
    if (callback) callback();
  });
}

std::jthread ThreadUtility::RunMethodInThreadAsync(std::string methodName, std::function<::Engine::Task<void>()> targetMethod,
                                                   Callback callback) {
  return std::jthread([methodName = std::move(methodName), target = std::move(targetMethod), callback = std::move(callback)] {
    if (!BeginThread(methodName, static_cast<bool>(target))) return;
    // Copies the name and callback, so it stays usable after this lambda has ended.
    const auto finish = [methodName, callback](const std::string& result) {
      Log::InfoFormat("[Thread / {0}] Result: {1}", methodName, result);
      if (callback) callback();
    };
    ::Engine::Task<void> task;
    try {
      // Only exceptions thrown before a task is returned are caught here; a failure inside the
      // task arrives through Exception() in the continuation.
      task = target();
    } catch (...) {
      finish(Classify(methodName, std::current_exception()));
      return;
    }
    // A target that returns no valid task counts as finished at once.
    if (!task.IsValid()) {
      finish("Success");
      return;
    }
    // Captures by value, because the task may complete after the worker's locals are gone.
    task.ContinueWith([methodName, finish](const ::Engine::Task<void>& done) {
      std::string result = "Success";
      if (const auto error = done.Exception()) {
        try {
          std::rethrow_exception(error);
        } catch (const ::Engine::TaskCanceledException&) {
          // Cancellation does not go through Classify, so no error line is logged for it.
          result = "Async task cancelled.";
        } catch (...) {
          result = Classify(methodName, std::current_exception());
        }
      }
      finish(result);
    });
  });
}

}  // namespace Tamrel::Utility
