// A self-removing frame handler per delayed piece of work.
#include "android/privacy/RealtimeDelay.h"

#include <memory>
#include <utility>

#include "engine/async/MainThreadQueue.h"
#include "engine/runtime/Runtime.h"

namespace Android {

void AfterRealtime(double seconds, std::function<void()> work) {
  Engine::MainThreadQueue::Dispatch([seconds, work = std::move(work)]() mutable {
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    if (runtime == nullptr) {
      work();
      return;
    }
    // The delay counts from here, on the main thread, and not from the call to AfterRealtime.
    const double due = runtime->RealtimeNow() + seconds;
    // The handler needs its own id, which is known only after it has been added, hence the shared
    // cell.
    auto id = std::make_shared<int>(0);
    *id = runtime->AddFrameHandler(Engine::FramePhase::AfterRoutines, [runtime, due, id, work = std::move(work)] {
      // Zero means the id is not yet known or already used up.
      if (runtime->RealtimeNow() < due || *id == 0) return;
      runtime->RemoveFrameHandler(std::exchange(*id, 0));
      work();
    });
  });
}

}  // namespace Android
