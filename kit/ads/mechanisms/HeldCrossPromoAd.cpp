// A held cross-promotion ad and its event subscriptions, handed to the main thread.
#include "kit/ads/mechanisms/HeldCrossPromoAd.h"

#include <utility>

#include "engine/async/MainThreadQueue.h"

namespace Vantorq::HyperCasual {

// Holds an ad together with its event subscriptions and passes the events to handlers through the
// main-thread queue. A move hands over the ad, the tokens and the shared flag and leaves the
// source's list empty, so each token is removed by one holder.
HeldCrossPromoAd::HeldCrossPromoAd(HeldCrossPromoAd&& other) noexcept
    : ad_(std::move(other.ad_)),
      subscriptions_(std::exchange(other.subscriptions_, {})),
      forwarding_(std::move(other.forwarding_)) {}

HeldCrossPromoAd& HeldCrossPromoAd::operator=(HeldCrossPromoAd&& other) noexcept {
  if (this != &other) {
    // The old subscriptions point at events of the ad held so far, so they must go before that ad
    // is released.
    StopForwarding();
    ad_ = std::move(other.ad_);
    subscriptions_ = std::exchange(other.subscriptions_, {});
    forwarding_ = std::move(other.forwarding_);
  }
  return *this;
}

void HeldCrossPromoAd::Forward(Handlers handlers) {
  StopForwarding();
  if (!ad_) return;
  forwarding_ = std::make_shared<std::atomic<bool>>(true);
  Subscribe(ad_->Shown(), std::move(handlers.shown));
  Subscribe(ad_->Hidden(), std::move(handlers.hidden));
  Subscribe(ad_->ShowFailed(), std::move(handlers.showFailed));
  Subscribe(ad_->Clicked(), std::move(handlers.clicked));
}

void HeldCrossPromoAd::Subscribe(::Engine::Event<>& event, std::function<void()> handler) {
  if (!handler) return;
  auto shared = std::make_shared<const std::function<void()>>(std::move(handler));
  auto token = event += [shared, forwarding = forwarding_] {
    ::Engine::MainThreadQueue::Dispatch([shared, forwarding] {
      // The flag is read when the queued call runs, so an event already queued when StopForwarding
      // is called is dropped.
      if (forwarding->load()) (*shared)();
    });
  };
  subscriptions_.push_back({&event, std::move(token)});
}

void HeldCrossPromoAd::StopForwarding() {
  // The events belong to the held ad, which lives at least as long as this hold.
  for (auto& subscription : subscriptions_) *subscription.event -= subscription.token;
  subscriptions_.clear();
  if (forwarding_) forwarding_->store(false);
  forwarding_.reset();
}

void HeldCrossPromoAd::DestroyAd() {
  if (!ad_) return;
  StopForwarding();
  // The local reference keeps the ad alive through Destroy, while this hold already counts as
  // empty.
  const auto ad = std::move(ad_);
  ad_.reset();
  ad->Destroy();
}

}  // namespace Vantorq::HyperCasual
