// The embedded square's showing, creative switching, impressions, clicks and hiding.
#include "kit/crosspromo/square/EmbeddedSquare.h"

#include "engine/log/Milestones.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/Diagnostics.h"
#include "kit/core/utility/ThreadUtility.h"
#include "kit/crosspromo/CrossPromoConfigNode.h"
#include "kit/crosspromo/CrossPromoService.h"

namespace Tamrel::CrossPromo {

using ::Engine::Media::VideoAudioOutputMode;
using ::Engine::Media::VideoRenderMode;
using ::Engine::Media::VideoSource;

EmbeddedSquare::EmbeddedSquare(std::string assetUrl_, bool isVideo_, DisplayedAdInfo info)
    : assetUrl(std::move(assetUrl_)), isVideo(isVideo_), currentlyDisplayedAdInfo(std::move(info)) {}

EmbeddedSquare::~EmbeddedSquare() {
  // A square dropped while showing leaves no handler behind on the player it made.
  if (auto* player = videoPlayer_.get(); player && loopSubscription_) player->loopPointReached -= *loopSubscription_;
}

// Callers must test the result and leave on false, since the code allows for Exceptions::Throw
// returning instead of throwing.
bool EmbeddedSquare::CanBeUsed() const {
  if (!isDestroyed.load()) return true;
  Exceptions::Throw(InvalidOperationException("This ad is disposed and should no longer be used. Request new ad through the service."));
  return false;
}

// The parameterless form cannot work for this unit and only reports that; nothing is shown and no
// state changes.
void EmbeddedSquare::Show() {
  Exceptions::Throw(NotSupportedException(
      "An embedded square needs a texture and a host object: cast the ad to EmbeddedSquare and call "
      "Show(targetTexture, host, hideElementDisplayingAdHandler)."));
}

// May be called from any thread: it stores the arguments under showMutex_ and leaves the player
// work to ShowInternal on the main thread.
void EmbeddedSquare::Show(std::shared_ptr<::Engine::Media::RenderTexture> targetTexture, ::Engine::GameObject* host,
                          HideHandler hideElementDisplayingAdHandler) {
  if (!CanBeUsed()) {
    showFailed_();
    return;
  }
  // All three arguments are checked before any is stored, so a bad call leaves an earlier target
  // and handler untouched.
  if (!hideElementDisplayingAdHandler) return Exceptions::Throw(ArgumentNullException("hideElementDisplayingAdHandler"));
  if (host == nullptr) return Exceptions::Throw(ArgumentNullException("host"));
  if (!targetTexture) return Exceptions::Throw(ArgumentNullException("targetTexture"));
  {
    const std::lock_guard lock(showMutex_);
    targetTexture_ = std::move(targetTexture);
    host_ = host;
    hideElementDisplayingAd_ = std::move(hideElementDisplayingAdHandler);
  }
  if (Utility::ThreadUtility::IsMainThread()) {
    ShowInternal();
    return;
  }
  // A weak pointer, so a square released before the main thread gets to it is simply not shown.
  Utility::ThreadUtility::ExecuteOnMainThread([self = weak_from_this()] {
    if (const auto square = self.lock()) square->ShowInternal();
  });
}

// Serves both the first showing and each switch made by Next. It reuses the player if there is
// one, and otherwise adds one to the host.
void EmbeddedSquare::ShowInternal() {
  // Hidden while the start waited for the main thread.
  if (isDestroyed.load()) return;
  std::shared_ptr<::Engine::Media::RenderTexture> target;
  ::Engine::GameObject* host = nullptr;
  {
    const std::lock_guard lock(showMutex_);
    target = targetTexture_;
    host = host_.get();
  }
  ::Engine::Media::VideoPlayer* player = videoPlayer_.get();
  if (player == nullptr) {
    // The host is needed only to create the player, so its loss matters only when there is none
    // yet.
    if (host == nullptr) {
      Log::Warning("[CP] The embedded square's host object is gone; nothing is shown.");
      showFailed_();
      return;
    }
    player = host->AddComponent<::Engine::Media::VideoPlayer>();
    videoPlayer_ = player;
  }
  player->SetSource(VideoSource::Url);
  player->SetRenderMode(VideoRenderMode::RenderTexture);
  player->SetTargetTexture(target);
  player->SetAudioOutputMode(VideoAudioOutputMode::None);
  // The player loops by itself only in manual mode with looping enabled. Otherwise the video ends
  // once and OnLoopPointReached decides what follows.
  player->SetIsLooping(!AutoDisplayNextCreation() && LoopCreationInManualMode());
  player->SetUrl(assetUrl);
  // Guards against a double handler: after a click Next arrives here with the old subscription
  // still attached, while after a finished video it has already been removed.
  if (!loopSubscription_) {
    loopSubscription_ = player->loopPointReached += [self = weak_from_this()](::Engine::Media::VideoPlayer&) {
      if (const auto square = self.lock()) square->OnLoopPointReached();
    };
  }
  // Setting the URL stopped what played before; this player starts on command.
  player->Play();

  // Raised for each creative, so switching through Next raises it again and, in automatic mode,
  // reports an impression for the new ad.
  shown_();
  Log::Info("[CP] Show embedded square with promoted app id " + currentlyDisplayedAdInfo.promotedAppId + ".");
  ::Engine::Milestones::Write("crosspromo", "EmbeddedSquare shown: " + currentlyDisplayedAdInfo.promotedAppId);
  if (AutoExecuteImpression()) ReportImpression();
}

void EmbeddedSquare::ReportImpression() {
  if (auto* service = Core::GetService<CrossPromoService>())
    service->ExecuteImpression(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo);
}

// Acts once per subscription. It unsubscribes first, so that ShowInternal can attach a fresh
// handler when Next switches the creative. In manual mode with looping neither branch applies and
// the video plays on.
void EmbeddedSquare::OnLoopPointReached() {
  if (auto* player = videoPlayer_.get(); player && loopSubscription_) player->loopPointReached -= *loopSubscription_;
  loopSubscription_.reset();
  if (AutoDisplayNextCreation()) {
    Next();
  } else if (!LoopCreationInManualMode()) {
    Hide();
  }
}

// Asks the service for another ad of the same placement and moves its content into this object, so
// the caller's texture, host and hide handler stay in use.
void EmbeddedSquare::Next() {
  if (!CanBeUsed()) {
    showFailed_();
    return;
  }
  auto* service = Core::GetService<CrossPromoService>();
  // Null covers three cases: no service, no ad available, or an ad of another type. The square
  // hides itself in each.
  const auto next = service ? std::dynamic_pointer_cast<EmbeddedSquare>(
                                  service->GetAd(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo.placementIdentifier))
                            : nullptr;
  if (!next) {
    Hide();
    return;
  }
  assetUrl = next->assetUrl;
  isVideo = next->isVideo;
  currentlyDisplayedAdInfo = next->currentlyDisplayedAdInfo;
  ShowInternal();
}

// For manual mode only; in automatic mode ShowInternal has already reported the impression, and a
// second report would count it twice.
void EmbeddedSquare::Impress() {
  if (!CanBeUsed() || AutoExecuteImpression()) return;
  ReportImpression();
}

void EmbeddedSquare::Click() {
  try {
    // A click is ignored while the previous one is still running.
    if (!CanBeUsed() || currentClickTask_) return;
    auto* service = Core::GetService<CrossPromoService>();
    if (service == nullptr) throw InvalidOperationException("The cross-promotion service is not available.");
    ::Engine::Milestones::Write("crosspromo", "EmbeddedSquare clicked: " + currentlyDisplayedAdInfo.promotedAppId);
    ::Engine::Task<void> click = service->ExecuteClickAsync(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo);
    // Stored before the continuation is attached: that may run at once, and its reset would
    // otherwise come before the assignment and leave the square blocked for further clicks.
    currentClickTask_ = click;
    // Cleared in the frame the click ends (at once when it already has).
    click.ContinueWith([self = weak_from_this()](const ::Engine::Task<void>&) {
      if (const auto square = self.lock()) square->currentClickTask_.reset();
    });
    // Raised once the click has started, without waiting for its task to finish.
    clicked_();

    const auto& config = Core::Config();
    // Read on each click; without settings the square goes on to the next video.
    const auto node = config ? config->GetDeserializedPropertyTree<CrossPromoConfigNode>(CrossPromoConfigNode::Key) : nullptr;
    const EmbeddedSquareBehaviourOnClick behaviour =
        node ? node->embeddedSquareConfiguration.behaviourOnClick : EmbeddedSquareBehaviourOnClick::ShowNextVideo;
    switch (behaviour) {
      case EmbeddedSquareBehaviourOnClick::DoNothing: return;
      case EmbeddedSquareBehaviourOnClick::Hide: return Hide();
      case EmbeddedSquareBehaviourOnClick::ShowNextVideo: return Next();
    }
    Exceptions::Throw(ArgumentOutOfRangeException(
        "behaviourOnClick", "Unsupported click behaviour " + std::to_string(static_cast<std::int32_t>(behaviour)) + "."));
  } catch (const std::exception& error) {
    Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(error.what()));
  }
}

// Ends the square for good: it takes the player down, calls the owner's handler, then raises the
// hidden event.
void EmbeddedSquare::Hide() {
  if (!CanBeUsed()) return;
  // Set before the teardown, so a Hide called from a handler below does not run it twice, and a
  // start still queued for the main thread gives up.
  isDestroyed.store(true);
  if (auto* player = videoPlayer_.get()) {
    if (loopSubscription_) player->loopPointReached -= *loopSubscription_;
    player->Stop();
    ::Engine::Object::Destroy(player);
  }
  loopSubscription_.reset();
  videoPlayer_ = nullptr;
  HideHandler hide;
  {
    const std::lock_guard lock(showMutex_);
    // Moved out under the lock but called after its release, so the handler can call back into the
    // square without blocking on showMutex_.
    hide = std::move(hideElementDisplayingAd_);
    hideElementDisplayingAd_ = nullptr;
    host_ = nullptr;
    targetTexture_.reset();
  }
  if (hide) hide(*this);
  ::Engine::Milestones::Write("crosspromo", "EmbeddedSquare hidden: " + currentlyDisplayedAdInfo.promotedAppId);
  hidden_();
  // A square is hidden only once, so its listeners are released here.
  hidden_.Clear();
}

}  // namespace Tamrel::CrossPromo
