// The embedded square: a cross-promotion video ad played by the engine's video player into a
// texture the game shows in its own scene. It plays one creative after another, reports an
// impression for each and passes taps to the service.
//
// The game owns the square (through the shared_ptr the service hands out) and calls
// Show(texture, host, hide) from any thread; everything else runs on the main thread. Handlers
// of its events may call the square again (Hide, Next) but must not destroy the host object.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/async/Event.h"
#include "engine/async/Task.h"
#include "engine/core/GameObject.h"
#include "kit/crosspromo/AdUnit.h"
#include "kit/crosspromo/IAd.h"
#include "media/RenderTexture.h"
#include "media/VideoPlayer.h"

namespace Tamrel::CrossPromo {

class EmbeddedSquare final : public IAd, public std::enable_shared_from_this<EmbeddedSquare> {
 public:
  using HideHandler = std::function<void(EmbeddedSquare&)>;

  EmbeddedSquare(std::string assetUrl, bool isVideo, DisplayedAdInfo info);
  ~EmbeddedSquare() override;
  EmbeddedSquare(const EmbeddedSquare&) = delete;
  EmbeddedSquare& operator=(const EmbeddedSquare&) = delete;

  // Local path of the video being shown.
  std::string assetUrl;
  bool isVideo = true;
  DisplayedAdInfo currentlyDisplayedAdInfo;
  std::atomic<bool> isDestroyed{false};

  // Read when a creative starts or ends; writable at any time.
  bool AutoExecuteImpression() const { return autoExecuteImpression_.load(); }
  void SetAutoExecuteImpression(bool value) { autoExecuteImpression_.store(value); }
  bool AutoDisplayNextCreation() const { return autoDisplayNextCreation_.load(); }
  void SetAutoDisplayNextCreation(bool value) { autoDisplayNextCreation_.store(value); }
  bool LoopCreationInManualMode() const { return loopCreationInManualMode_.load(); }
  void SetLoopCreationInManualMode(bool value) { loopCreationInManualMode_.store(value); }

  ::Engine::Event<>& Shown() override { return shown_; }
  ::Engine::Event<>& Hidden() override { return hidden_; }
  ::Engine::Event<>& ShowFailed() override { return showFailed_; }
  ::Engine::Event<>& Clicked() override { return clicked_; }

  // Starts showing on `targetTexture`, with the video player on `host`. Any thread.
  void Show(std::shared_ptr<::Engine::Media::RenderTexture> targetTexture, ::Engine::GameObject* host,
            HideHandler hideElementDisplayingAdHandler);
  // Not supported for squares: reports the error and does nothing else.
  void Show() override;
  // Replaces the creative by the next ready ad of the same placement, or hides.
  void Next();
  void Click() override;
  void Hide() override;
  void Destroy() override { Hide(); }
  // Reports the impression when automatic impressions are off.
  void Impress() override;

  // False (after reporting the disposed-ad error) once the square is destroyed.
  bool CanBeUsed() const;
  // The player on the host object, or null before the first show and after hiding.
  ::Engine::Media::VideoPlayer* VideoPlayer() const { return videoPlayer_.get(); }
  bool IsClickInProgress() const { return currentClickTask_.has_value(); }

 private:
  void ShowInternal();
  void ReportImpression();
  void OnLoopPointReached();

  std::atomic<bool> autoExecuteImpression_{true};
  std::atomic<bool> autoDisplayNextCreation_{true};
  std::atomic<bool> loopCreationInManualMode_{true};
  ::Engine::Event<> shown_;
  ::Engine::Event<> hidden_;
  ::Engine::Event<> showFailed_;
  ::Engine::Event<> clicked_;

  // Given by Show (possibly on another thread), used on the main thread.
  mutable std::mutex showMutex_;
  std::shared_ptr<::Engine::Media::RenderTexture> targetTexture_;
  ::Engine::Ref<::Engine::GameObject> host_;
  HideHandler hideElementDisplayingAd_;

  ::Engine::Ref<::Engine::Media::VideoPlayer> videoPlayer_;
  std::optional<::Engine::Delegate<::Engine::Media::VideoPlayer&>> loopSubscription_;
  std::optional<::Engine::Task<void>> currentClickTask_;
};

}  // namespace Tamrel::CrossPromo
