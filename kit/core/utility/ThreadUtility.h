// Threads of the kit: which thread is the main one, handing work from any thread to it, and
// running a function on a new named thread with its start and outcome logged.
//
//   ThreadUtility::InstallStartupHook();               // once, before the engine boots; or
//   ThreadUtility::SetMainThreadId();                  // on the main thread, before any scene
//   ThreadUtility::ExecuteOnMainThread([] { ... });    // from any thread
//   ThreadUtility::InvokeAwaitingCallbacks();          // main thread, once per frame (host service)
//   auto worker = ThreadUtility::RunMethodInThread("Upload", [] { Upload(); }, [] { Done(); });
//
// The queue takes any number of producers and one consumer: producers push with a
// compare-and-swap, the consumer takes everything in one atomic exchange.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/async/Task.h"

namespace Tamrel::Utility {

class ThreadUtility {
 public:
  using Callback = std::function<void()>;

  static void SetMainThreadId();
  // Makes the running engine call SetMainThreadId when it starts the program, on its thread
  // and before the first scene loads. Needs a running engine runtime.
  static void InstallStartupHook();
  static bool IsMainThread();
  // Runs at once on the main thread, otherwise waits for the next InvokeAwaitingCallbacks.
  static void ExecuteOnMainThread(Callback callback);
  // Runs the callbacks queued so far, in the order queued. An exception from one ends the run
  // and propagates; the callbacks after it stay queued, ahead of newer ones, for the next run.
  static void InvokeAwaitingCallbacks();

  // Runs `targetMethod` on a new thread named `methodName`, logging "[Thread / name] Started"
  // and "[Thread / name] Result: ..." and calling `callback` on that thread at the end. The
  // returned thread joins when destroyed; detach it to let it run on.
  [[nodiscard]] static std::jthread RunMethodInThread(std::string methodName, std::function<void()> targetMethod,
                                                      Callback callback = {});
  // As above for work that returns an engine task; the outcome is logged and the callback
  // called when the task completes (engine task continuations run on the main thread).
  [[nodiscard]] static std::jthread RunMethodInThreadAsync(std::string methodName,
                                                           std::function<::Engine::Task<void>()> targetMethod,
                                                           Callback callback);

 private:
  struct Node;
  static std::atomic<std::thread::id> mainThreadId;
  static std::atomic<Node*> AwaitingCallbacks;  // newest first
  static std::atomic<bool> wasDispatched;
};

}  // namespace Tamrel::Utility
