// The video player component: plays a local video file into a render texture, decoding on a
// worker thread and presenting frames by the runtime's game time on the main thread.
//
// Typical use:
//   auto* player = host->AddComponent<Engine::Media::VideoPlayer>();
//   player->SetUrl(path);
//   player->SetRenderMode(Engine::Media::VideoRenderMode::RenderTexture);
//   player->SetTargetTexture(texture);
//   player->loopPointReached += [](Engine::Media::VideoPlayer&) { ... };
//   player->Play();
// Notifications are raised on the main thread during Update; a handler may reconfigure,
// stop or destroy the player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/async/Event.h"
#include "engine/core/Component.h"
#include "media/RenderTexture.h"
#include "media/VideoDecoder.h"

namespace Engine::Media {

enum class VideoSource { VideoClip, Url };
// RenderTexture writes every presented frame into targetTexture; APIOnly keeps it in texture().
enum class VideoRenderMode { RenderTexture, APIOnly };
// Sound is never decoded: every mode plays the picture alone.
enum class VideoAudioOutputMode { None, AudioSource, Direct, APIOnly };

class VideoPlayer : public Component {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  VideoSource source() const { return source_; }
  void SetSource(VideoSource source);
  const std::string& url() const { return url_; }
  // A new URL stops what plays; Play() (or playOnAwake on a new player) starts it.
  void SetUrl(std::string url);
  VideoRenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(VideoRenderMode mode) { renderMode_ = mode; }
  const std::shared_ptr<RenderTexture>& targetTexture() const { return targetTexture_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> texture);
  VideoAudioOutputMode audioOutputMode() const { return audioOutputMode_; }
  void SetAudioOutputMode(VideoAudioOutputMode mode) { audioOutputMode_ = mode; }
  bool isLooping() const { return isLooping_; }
  void SetIsLooping(bool looping);
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
  bool sendFrameReadyEvents() const { return sendFrameReadyEvents_; }
  void SetSendFrameReadyEvents(bool send) { sendFrameReadyEvents_ = send; }

  // Opens the file in the background; prepareCompleted (or errorReceived) follows in a frame.
  void Prepare();
  // Prepares when needed, then plays from the current position.
  void Play();
  void Pause();
  // Ends playback, releases the decoder (joining its thread) and rewinds.
  void Stop();

  bool isPrepared() const { return isPrepared_; }
  bool isPlaying() const { return isPlaying_; }
  bool isPaused() const { return isPaused_; }
  // The presented frame's index within the video, -1 before the first.
  std::int64_t frame() const { return frame_; }
  // Seconds into the current pass of the video.
  double time() const;
  std::uint64_t frameCount() const { return info_.frameCount; }
  double length() const { return info_.length; }
  double frameRate() const { return info_.frameRate; }
  int width() const { return info_.width; }
  int height() const { return info_.height; }
  // The latest frame in APIOnly mode; the target texture in RenderTexture mode.
  std::shared_ptr<RenderTexture> texture() const;
  // Frames written to the output since the player was made (tests and statistics read it).
  std::uint64_t framesPresented() const { return framesPresented_; }

  Event<VideoPlayer&> prepareCompleted;
  Event<VideoPlayer&> started;
  Event<VideoPlayer&> loopPointReached;
  Event<VideoPlayer&, std::int64_t> frameReady;
  Event<VideoPlayer&, const std::string&> errorReceived;

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OpenDecoder();
  void ReportError(const std::string& message);
  // Takes every frame due by the clock and presents the last of them.
  void PresentDueFrames();
  void Present(VideoFrame frame);
  void UploadForDrawing();

  VideoSource source_ = VideoSource::Url;
  std::string url_;
  VideoRenderMode renderMode_ = VideoRenderMode::RenderTexture;
  std::shared_ptr<RenderTexture> targetTexture_;
  std::shared_ptr<RenderTexture> ownTexture_;
  VideoAudioOutputMode audioOutputMode_ = VideoAudioOutputMode::None;
  bool isLooping_ = false;
  bool playOnAwake_ = true;
  bool sendFrameReadyEvents_ = false;

  std::unique_ptr<VideoDecoder> decoder_;
  VideoInfo info_;
  bool isPrepared_ = false;
  bool playRequested_ = false;
  bool isPlaying_ = false;
  bool isPaused_ = false;
  bool clockStarted_ = false;
  double clock_ = 0.0;  // seconds played since the start, over all passes
  int pass_ = 0;        // passes completed (loop points reached while looping)
  std::int64_t frame_ = -1;
  std::uint64_t framesPresented_ = 0;
  int renderHandler_ = 0;
  bool audioWarned_ = false;
  // Bumped whenever the decoder is replaced or released, so that a notification handler
  // that reconfigures the player ends the frame's work for the old video.
  std::uint64_t generation_ = 0;
  std::string pendingError_;
};

}  // namespace Engine::Media
