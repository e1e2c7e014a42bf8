// Shared behaviour of the web-view ads.
#include "kit/crosspromo/WebViewAd.h"

#include "engine/log/Milestones.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/Diagnostics.h"
#include "kit/crosspromo/CrossPromoService.h"
#include "kit/crosspromo/DisplayContent.h"

namespace Tamrel::CrossPromo {

// Carries a web-view ad from the Java side's reports to its own events and to the service. A
// successful show becomes an impression and then Shown, while a click runs as a task that waits
// for the service before Clicked is raised. Identity, paths and shown record are const, so threads
// can read them without a lock; the listener has its own mutex.
WebViewAd::WebViewAd(AdUnit unit, std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
                     DisplayedAdInfo info)
    : unit_(unit),
      identifier_(std::move(identifier)),
      localHostAssetUrl_(std::move(localHostAssetUrl)),
      localContentAssetUrl_(std::move(localContentAssetUrl)),
      currentlyDisplayedAdInfo_(std::move(info)) {}

bool WebViewAd::CanBeUsed() const {
  if (!IsDestroyed()) return true;
  Exceptions::Throw(InvalidOperationException("This ad is disposed and should no longer be used. Request new ad through the service."));
  return false;
}

void WebViewAd::KeepListener(std::shared_ptr<::Android::AndroidJavaProxy> listener) {
  const std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

std::string WebViewAd::BuildContent() const { return BuildDisplayContent(localContentAssetUrl_); }

void WebViewAd::Impress() {
  // exchange sets the flag and returns its old value in one step, so only the first of two racing
  // threads goes on.
  if (impressionTracked_.exchange(true)) return;
  if (auto* service = Core::GetService<CrossPromoService>()) service->ExecuteImpression(unit_, currentlyDisplayedAdInfo_);
}

void WebViewAd::OnAdExecuted(bool success) {
  if (success) {
    // Comes before Shown, so a handler already finds ImpressionTracked() true.
    Impress();
    ::Engine::Milestones::Write("crosspromo", ToString(unit_) + " shown: " + currentlyDisplayedAdInfo_.promotedAppId);
    shown_();
  } else {
    ::Engine::Milestones::Write("crosspromo", ToString(unit_) + " show failed: " + currentlyDisplayedAdInfo_.promotedAppId);
    showFailed_();
  }
}

// The shared pointer keeps the ad alive while the click waits, even if its controller drops it
// meanwhile. It requires an ad owned by a shared_ptr.
void WebViewAd::Click() { ClickAsync(shared_from_this()); }

::Engine::Task<void> WebViewAd::ClickAsync(std::shared_ptr<WebViewAd> self) {
  try {
    ::Engine::Milestones::Write("crosspromo", ToString(self->unit_) + " clicked: " + self->currentlyDisplayedAdInfo_.promotedAppId);
    auto* service = Core::GetService<CrossPromoService>();
    if (!service) throw InvalidOperationException("The cross-promotion service is not available.");
    co_await service->ExecuteClickAsync(self->unit_, self->currentlyDisplayedAdInfo_);
    // Reached only when the service finished without an exception; otherwise the error is logged
    // and Clicked is not raised.
    self->clicked_();
  } catch (const std::exception& error) {
    Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(error.what()));
  }
}

}  // namespace Tamrel::CrossPromo
