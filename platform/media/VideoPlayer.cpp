// Video playback on the main thread: preparation, the playback clock, frame presentation,
// loop points and errors, over the decoding worker.
#include "media/VideoPlayer.h"

#include <algorithm>
#include <chrono>

#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/Time.h"
#include "media/VideoSource.h"

namespace Engine::Media {
namespace {

// The longest the main thread waits for a frame that is due; the worker is normally far
// ahead, so this bounds only a stalled worker.
constexpr std::chrono::milliseconds kFrameWait{2000};
// Clock comparisons forgive the rounding of summed frame times.
constexpr double kEpsilon = 1e-6;

}  // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::SetSource(VideoSource source) {
  if (source == source_) return;
  Stop();
  source_ = source;
}

void VideoPlayer::SetUrl(std::string url) {
  Stop();
  url_ = std::move(url);
}

void VideoPlayer::SetTargetTexture(std::shared_ptr<RenderTexture> texture) { targetTexture_ = std::move(texture); }

void VideoPlayer::SetIsLooping(bool looping) {
  isLooping_ = looping;
  if (decoder_) decoder_->SetLooping(looping);
}

std::shared_ptr<RenderTexture> VideoPlayer::texture() const {
  return renderMode_ == VideoRenderMode::RenderTexture ? targetTexture_ : ownTexture_;
}

double VideoPlayer::time() const {
  return std::max(0.0, clock_ - static_cast<double>(pass_) * info_.length);
}

void VideoPlayer::Prepare() {
  if (decoder_ || !pendingError_.empty()) return;
  OpenDecoder();
}

void VideoPlayer::Play() {
  playRequested_ = true;
  if (isPaused_) {
    isPaused_ = false;
    clockStarted_ = false;  // the frame that resumes adds no time
  }
  Prepare();
}

void VideoPlayer::Pause() {
  if (playRequested_) isPaused_ = true;
}

void VideoPlayer::Stop() {
  decoder_.reset();
  ++generation_;
  isPrepared_ = false;
  isPlaying_ = false;
  isPaused_ = false;
  playRequested_ = false;
  clockStarted_ = false;
  clock_ = 0.0;
  pass_ = 0;
  frame_ = -1;
  pendingError_.clear();
}

void VideoPlayer::OpenDecoder() {
  ++generation_;
  if (source_ != VideoSource::Url) {
    pendingError_ = "no video clip to play: this player plays URLs";
    return;
  }
  const auto file = ResolveVideoUrl(url_);
  if (!file) {
    pendingError_ = file.error();
    return;
  }
  if (audioOutputMode_ != VideoAudioOutputMode::None && !audioWarned_) {
    audioWarned_ = true;
    Debug::LogWarning("VideoPlayer: sound is not played; the video plays silent.", this);
  }
  VideoDecoder::Options options;
  options.file = *file.value();
  options.looping = isLooping_;
  if (renderMode_ == VideoRenderMode::RenderTexture && targetTexture_) {
    options.outputWidth = targetTexture_->width();
    options.outputHeight = targetTexture_->height();
  }
  decoder_ = std::make_unique<VideoDecoder>(std::move(options));
}

void VideoPlayer::ReportError(const std::string& message) {
  Debug::LogWarning("VideoPlayer: " + message, this);
  Stop();
  errorReceived(*this, message);
}

void VideoPlayer::Start() {
  if (playOnAwake_ && !url_.empty() && !playRequested_) Play();
}

void VideoPlayer::Update() {
  if (!pendingError_.empty()) {
    const std::string message = pendingError_;
    ReportError(message);
    return;
  }
  if (!decoder_) return;
  const std::uint64_t generation = generation_;
  if (!isPrepared_) {
    switch (decoder_->status()) {
      case VideoDecoder::Status::Opening: return;
      case VideoDecoder::Status::Failed: return ReportError(decoder_->error());
      case VideoDecoder::Status::Ready: break;
    }
    info_ = decoder_->info();
    isPrepared_ = true;
    prepareCompleted(*this);
    if (generation != generation_) return;
  }
  if (!playRequested_ || isPaused_) return;
  if (!isPlaying_) {
    isPlaying_ = true;
    started(*this);
    if (generation != generation_) return;
  }
  if (clockStarted_) clock_ += static_cast<double>(Time::deltaTime());
  clockStarted_ = true;

  PresentDueFrames();
  if (generation != generation_) return;
  if (decoder_->status() == VideoDecoder::Status::Failed) return ReportError(decoder_->error());

  // Loop points reached by the clock, one notification each.
  while (clock_ + kEpsilon >= static_cast<double>(pass_ + 1) * info_.length) {
    if (!isLooping_) {
      // The last frame stays on the texture; Play() starts over.
      const std::int64_t last = frame_;
      Stop();
      frame_ = last;
      loopPointReached(*this);
      return;
    }
    ++pass_;
    loopPointReached(*this);
    if (generation != generation_) return;
    if (decoder_->ended() && decoder_->status() != VideoDecoder::Status::Failed) {
      // Looping was switched on after the worker finished its only pass: start it again.
      decoder_.reset();
      const double carry = clock_ - static_cast<double>(pass_) * info_.length;
      OpenDecoder();
      isPrepared_ = false;
      clock_ = carry;
      pass_ = 0;
      return;
    }
  }
}

void VideoPlayer::PresentDueFrames() {
  std::optional<VideoFrame> latest;
  for (;;) {
    const VideoDecoder::Peek front = decoder_->WaitFront(kFrameWait);
    if (!front.available) break;
    const double at = static_cast<double>(front.pass) * info_.length + front.time;
    if (at > clock_ + kEpsilon) break;
    std::optional<VideoFrame> taken = decoder_->Pop();
    if (!taken) break;
    if (latest) decoder_->Recycle(std::move(latest->rgba));
    latest = std::move(taken);
  }
  if (latest) Present(std::move(*latest));
}

void VideoPlayer::Present(VideoFrame frame) {
  frame_ = frame.index;
  ++framesPresented_;
  // The frame's buffer becomes the texture's pixels; the texture's old buffer goes back to the
  // decoder, so the main thread copies nothing when the sizes match.
  if (renderMode_ == VideoRenderMode::RenderTexture) {
    if (targetTexture_) targetTexture_->Take(frame.rgba, frame.width, frame.height);
  } else {
    if (!ownTexture_ || ownTexture_->width() != frame.width || ownTexture_->height() != frame.height)
      ownTexture_ = std::make_shared<RenderTexture>(frame.width, frame.height, "video");
    ownTexture_->Take(frame.rgba, frame.width, frame.height);
  }
  decoder_->Recycle(std::move(frame.rgba));
  if (sendFrameReadyEvents_) frameReady(*this, frame_);
}

void VideoPlayer::UploadForDrawing() {
  if (!GpuTexture::ContextAvailable()) return;
  if (const auto shown = texture()) shown->GlTexture();
}

void VideoPlayer::OnEnable() {
  if (renderHandler_ == 0)
    renderHandler_ = Runtime::Current().AddFrameHandler(FramePhase::Render, [this] { UploadForDrawing(); });
}

void VideoPlayer::OnDisable() {
  if (renderHandler_ != 0) {
    if (Runtime* runtime = Runtime::TryCurrent()) runtime->RemoveFrameHandler(renderHandler_);
    renderHandler_ = 0;
  }
}

void VideoPlayer::OnDestroy() { Stop(); }

}  // namespace Engine::Media
