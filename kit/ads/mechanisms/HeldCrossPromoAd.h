// HeldCrossPromoAd: a cross-promotion ad a mechanism holds, with its subscriptions to the ad's
// events. Web-view ads raise their events on the Java-side thread; the handlers given here run on
// the main thread (at once when raised there, else at the next frame's drain of the runtime's
// main-thread queue). Dropping the hold, or stopping the forwarding, unsubscribes them all, and
// a call already handed to the main thread is then dropped as well.
//
// Owned by one mechanism, main thread only. Handlers capture what they need by value and must
// check that their mechanism still lives (an Engine::Ref) since a posted call may run after it died.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "engine/async/Event.h"
#include "engine/core/Object.h"
#include "kit/crosspromo/IAd.h"

namespace Vantorq::HyperCasual {

class HeldCrossPromoAd {
 public:
  // Handlers of the ad's events; an empty one is not subscribed.
  struct Handlers {
    std::function<void()> shown;
    std::function<void()> hidden;
    std::function<void()> showFailed;
    std::function<void()> clicked;
  };

  HeldCrossPromoAd() = default;
  explicit HeldCrossPromoAd(std::shared_ptr<Tamrel::CrossPromo::IAd> ad) : ad_(std::move(ad)) {}
  ~HeldCrossPromoAd() { StopForwarding(); }
  HeldCrossPromoAd(const HeldCrossPromoAd&) = delete;
  HeldCrossPromoAd& operator=(const HeldCrossPromoAd&) = delete;
  HeldCrossPromoAd(HeldCrossPromoAd&& other) noexcept;
  HeldCrossPromoAd& operator=(HeldCrossPromoAd&& other) noexcept;

  explicit operator bool() const { return static_cast<bool>(ad_); }
  Tamrel::CrossPromo::IAd* get() const { return ad_.get(); }
  Tamrel::CrossPromo::IAd* operator->() const { return ad_.get(); }
  const std::shared_ptr<Tamrel::CrossPromo::IAd>& shared() const { return ad_; }

  // Replaces the current subscriptions with `handlers`.
  void Forward(Handlers handlers);
  void StopForwarding();
  // Unsubscribes, calls the ad's Destroy() and forgets it; nothing when no ad is held.
  void DestroyAd();

 private:
  struct Subscription {
    ::Engine::Event<>* event = nullptr;
    ::Engine::Delegate<> token;
  };
  void Subscribe(::Engine::Event<>& event, std::function<void()> handler);

  std::shared_ptr<Tamrel::CrossPromo::IAd> ad_;
  std::vector<Subscription> subscriptions_;
  // True while the current subscriptions stand.
  std::shared_ptr<std::atomic<bool>> forwarding_;
};

// A handler that calls `method` on `owner` while the owner (a scene object) still lives.
template <class T>
std::function<void()> WhileAlive(T* owner, void (T::*method)()) {
  return [self = ::Engine::Ref<T>(owner), method] {
    if (T* target = self.get()) (target->*method)();
  };
}

}  // namespace Vantorq::HyperCasual
