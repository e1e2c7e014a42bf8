// The decoding worker: the file is read through our own I/O callbacks (no libavformat
// protocol ever sees the name), only container formats that carry video are probed, and every
// failure ends the worker with a text for the player's error notification.
#include "media/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace Engine::Media {
namespace {

// Decodes a video on a worker thread and hands RGBA frames to the consumer through a bounded
// queue. The constructor starts Run, which opens the file, publishes the video's properties with
// status Ready, then reads packets, decodes and scales them, and queues pictures through Deliver.
// Deliver blocks while the queue is full, and Pop makes room again; Recycle returns buffers so
// later frames can reuse their memory. One mutex guards status, error, info, queue and spare
// buffers, and one condition variable carries wake-ups both ways. Ending or failing leaves queued
// frames available.
constexpr int kIoBufferBytes = 32 * 1024;
constexpr int kMaxVideoSide = 8192;
// Demuxers of the containers that promotion videos come in; nothing else is probed, so an
// image, a playlist or a text file named .mp4 is refused instead of being "played".
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The library's own messages would repeat what the error notification says, on stderr.
void QuietLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct IoFree {
  void operator()(AVIOContext* io) const {
    // avio_context_free leaves the buffer alone, and libavformat may have replaced the one it was
    // given, so the current pointer is freed through the context.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct FormatClose {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScaleFree {
  void operator()(SwsContext* scale) const { sws_freeContext(scale); }
};

int ReadFile(void* opaque, std::uint8_t* buffer, int size) {
  auto* file = static_cast<std::FILE*>(opaque);
  const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), file);
  // A read callback must report the end as AVERROR_EOF, not as 0. A short read is passed on as it
  // is, and the next call finds the end.
  if (got == 0) return std::feof(file) != 0 ? AVERROR_EOF : AVERROR(EIO);
  return static_cast<int>(got);
}

std::int64_t SeekFile(void* opaque, std::int64_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(opaque);
  // libavformat asks for the size this way and expects the position not to move, so it is put
  // back.
  if (whence == AVSEEK_SIZE) {
    const off_t here = ftello(file);
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return size;
  }
  if (fseeko(file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0) return -1;
  return ftello(file);
}

}  // namespace

// Everything libav* that one open file needs, released in reverse order of making.
struct VideoDecoder::Codec {
  // Members are destroyed from the last to the first: the demuxer goes before the I/O context it
  // reads through, and that before the file its callbacks use. Keep this order.
  std::unique_ptr<std::FILE, FileCloser> file;
  std::unique_ptr<AVIOContext, IoFree> io;
  std::unique_ptr<AVFormatContext, FormatClose> format;
  std::unique_ptr<AVCodecContext, CodecFree> codec;
  std::unique_ptr<AVPacket, PacketFree> packet;
  std::unique_ptr<AVFrame, FrameFree> frame;
  std::unique_ptr<SwsContext, ScaleFree> scale;
  int stream = -1;
  std::int64_t startPts = 0;
  AVRational timeBase{1, 1};
};

VideoDecoder::VideoDecoder(Options options) : options_(std::move(options)), looping_(options_.looping) {
  // With a capacity of 0 Deliver would wait until the decoder is stopped.
  if (options_.queueCapacity == 0) options_.queueCapacity = 1;
  QuietLibraryLog();
  worker_ = std::jthread([this] { Run(); });
}

VideoDecoder::~VideoDecoder() {
  stop_.store(true);
  {
    // Taking the mutex between setting stop_ and notifying closes the gap in which the worker has
    // tested stop_ but isn't yet waiting; without it the wake-up could be lost and the join would
    // hang.
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  if (worker_.joinable()) worker_.join();
}

VideoDecoder::Status VideoDecoder::status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

std::string VideoDecoder::error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

VideoInfo VideoDecoder::info() const {
  const std::lock_guard lock(mutex_);
  return info_;
}

bool VideoDecoder::ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

VideoDecoder::Peek VideoDecoder::WaitFront(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return !queue_.empty() || ended_ || status_ == Status::Failed; });
  // Looks at the queue rather than at why the wait ended, so frames decoded before the end or a
  // failure are still offered.
  if (queue_.empty()) return {};
  return Peek{true, queue_.front().pass, queue_.front().time};
}

std::optional<VideoFrame> VideoDecoder::Pop() {
  const std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  VideoFrame frame = std::move(queue_.front());
  queue_.pop_front();
  changed_.notify_all();
  return frame;
}

void VideoDecoder::Recycle(std::vector<std::uint8_t> buffer) {
  const std::lock_guard lock(mutex_);
  // Bounds the idle memory: with a capacity of 3, at most 4 buffers are kept and further ones are
  // dropped.
  if (spare_.size() < options_.queueCapacity + 1) spare_.push_back(std::move(buffer));
}

// Everything changes under one lock, so whoever sees Failed also finds the error text.
void VideoDecoder::Fail(std::string error) {
  const std::lock_guard lock(mutex_);
  status_ = Status::Failed;
  error_ = std::move(error);
  ended_ = true;
  changed_.notify_all();
}

bool VideoDecoder::Deliver(VideoFrame frame) {
  std::unique_lock lock(mutex_);
  // stop_ is tested here too, so destruction doesn't depend on someone emptying the queue.
  changed_.wait(lock, [&] { return stop_.load() || queue_.size() < options_.queueCapacity; });
  if (stop_.load()) return false;
  queue_.push_back(std::move(frame));
  changed_.notify_all();
  return true;
}

void VideoDecoder::Run() {
  Codec c;
  const std::string name = options_.file.filename().string();
  std::error_code fsError;
  if (!std::filesystem::is_regular_file(options_.file, fsError)) return Fail("no such video file: " + name);
  c.file.reset(std::fopen(options_.file.c_str(), "rb"));
  if (!c.file) return Fail("cannot read video file: " + name);

  auto* ioBuffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
  if (ioBuffer == nullptr) return Fail("out of memory");
  // The context takes over ioBuffer only if it was made; otherwise the buffer is freed by hand
  // below.
  c.io.reset(avio_alloc_context(ioBuffer, kIoBufferBytes, 0, c.file.get(), ReadFile, nullptr, SeekFile));
  if (!c.io) {
    av_free(ioBuffer);
    return Fail("out of memory");
  }

  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) return Fail("out of memory");
  format->pb = c.io.get();
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* settings = nullptr;
  av_dict_set(&settings, "format_whitelist", kFormats, 0);
  av_dict_set(&settings, "protocol_whitelist", "none", 0);
  const int opened = avformat_open_input(&format, "", nullptr, &settings);  // frees `format` on failure
  av_dict_free(&settings);
  if (opened < 0) return Fail("not a playable video (" + AvErrorText(opened) + "): " + name);
  // Ownership is taken only now: avformat_open_input has already freed the context when it fails,
  // and an earlier reset would free it twice.
  c.format.reset(format);
  if (const int found = avformat_find_stream_info(format, nullptr); found < 0)
    return Fail("damaged video (" + AvErrorText(found) + "): " + name);

  const AVCodec* decoder = nullptr;
  c.stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (c.stream == AVERROR_DECODER_NOT_FOUND || (c.stream >= 0 && decoder == nullptr))
    return Fail("unknown video codec: " + name);
  if (c.stream < 0) return Fail("no video stream: " + name);
  const AVStream* stream = format->streams[c.stream];
  c.codec.reset(avcodec_alloc_context3(decoder));
  if (!c.codec) return Fail("out of memory");
  if (avcodec_parameters_to_context(c.codec.get(), stream->codecpar) < 0) return Fail("unknown video codec: " + name);
  // One thread per video: the pictures are small, and frames come out in a fixed order.
  c.codec->thread_count = 1;
  // Makes the decoder report damage it would otherwise conceal, which Run then turns into an
  // error.
  c.codec->err_recognition |= AV_EF_EXPLODE;
  if (const int ready = avcodec_open2(c.codec.get(), decoder, nullptr); ready < 0)
    return Fail("cannot decode video (" + AvErrorText(ready) + "): " + name);
  const int width = c.codec->width;
  const int height = c.codec->height;
  if (width <= 0 || height <= 0 || width > kMaxVideoSide || height > kMaxVideoSide)
    return Fail("unsupported video size " + std::to_string(width) + "x" + std::to_string(height) + ": " + name);

  VideoInfo info;
  info.width = width;
  info.height = height;
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
  c.timeBase = stream->time_base;
  // Timestamps needn't begin at 0; subtracting this start makes frame times count from the pass's
  // beginning.
  c.startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  // The stream's duration is preferred, then the container's, then frame count over rate. Example:
  // duration 150000 in a time base of 1/15000 is 10 s, and at 30 frames per second without
  // nb_frames that makes 300 frames. With neither duration but nb_frames of 90, the length becomes
  // 3 s.
  if (stream->duration > 0)
    info.length = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  else if (format->duration > 0)
    info.length = static_cast<double>(format->duration) / AV_TIME_BASE;
  info.frameCount = stream->nb_frames > 0 ? static_cast<std::uint64_t>(stream->nb_frames)
                                          : static_cast<std::uint64_t>(std::llround(info.length * info.frameRate));
  if (info.length <= 0.0 && info.frameCount > 0) info.length = static_cast<double>(info.frameCount) / info.frameRate;
  if (info.length <= 0.0) return Fail("video without a length: " + name);
  const int outWidth = options_.outputWidth > 0 ? options_.outputWidth : width;
  const int outHeight = options_.outputHeight > 0 ? options_.outputHeight : height;

  c.packet.reset(av_packet_alloc());
  c.frame.reset(av_frame_alloc());
  if (!c.packet || !c.frame) return Fail("out of memory");
  {
    // info_ is filled in the same lock that sets Ready, so a caller that sees Ready reads complete
    // values.
    const std::lock_guard lock(mutex_);
    info_ = info;
    status_ = Status::Ready;
    changed_.notify_all();
  }

  int pass = 0;
  std::uint64_t framesThisPass = 0;
  // Converts and queues every picture the decoder has ready; false to end the worker.
  auto drain = [&]() -> bool {
    for (;;) {
      const int got = avcodec_receive_frame(c.codec.get(), c.frame.get());
      // EAGAIN means the decoder wants another packet, and EOF that it is fully drained; neither
      // is a failure.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) {
        Fail("damaged video data (" + AvErrorText(got) + "): " + name);
        return false;
      }
      const AVFrame& picture = *c.frame;
      // sws_getCachedContext keeps, or frees and replaces, the context it is given, so the pointer
      // must be released first. It allows for the picture's size or format changing mid-stream.
      c.scale.reset(sws_getCachedContext(c.scale.release(), picture.width, picture.height,
                                         static_cast<AVPixelFormat>(picture.format), outWidth, outHeight, AV_PIX_FMT_RGBA,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr));
      if (!c.scale) {
        Fail("unsupported picture format: " + name);
        return false;
      }
      VideoFrame out;
      {
        const std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
          out.rgba = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      out.rgba.resize(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4);
      std::uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
      const int strides[4] = {outWidth * 4, 0, 0, 0};
      sws_scale(c.scale.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
      const std::int64_t pts = picture.best_effort_timestamp;
      // With a start of 1000 and a time base of 1/1000, pts 3000 gives 2.0 s, and at 25 frames per
      // second index 50.
      out.time = pts != AV_NOPTS_VALUE ? static_cast<double>(pts - c.startPts) * av_q2d(c.timeBase)
                                       : static_cast<double>(framesThisPass) / info.frameRate;
      out.index = std::llround(out.time * info.frameRate);
      out.pass = pass;
      out.width = outWidth;
      out.height = outHeight;
      av_frame_unref(c.frame.get());
      ++framesThisPass;
      decoded_.fetch_add(1);
      if (!Deliver(std::move(out))) return false;
    }
  };

  while (!stop_.load()) {
    const int read = av_read_frame(format, c.packet.get());
    if (read == AVERROR_EOF) {
      // A null packet switches the decoder to draining, which brings out the pictures it still
      // holds back.
      avcodec_send_packet(c.codec.get(), nullptr);
      if (!drain()) return;
      // The container's index promised more pictures than the file holds: it was cut short.
      if (stream->nb_frames > 0 && framesThisPass < static_cast<std::uint64_t>(stream->nb_frames))
        return Fail("truncated video: " + std::to_string(framesThisPass) + " of " + std::to_string(stream->nb_frames) +
                    " frames: " + name);
      if (framesThisPass == 0) return Fail("video without pictures: " + name);
      // Read only at the end of a pass, so SetLooping takes effect at the next end reached.
      if (!looping_.load()) {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
        return;
      }
      // A drained decoder refuses further packets until it is flushed, so this has to precede the
      // next pass.
      avcodec_flush_buffers(c.codec.get());
      if (av_seek_frame(format, c.stream, c.startPts, AVSEEK_FLAG_BACKWARD) < 0)
        return Fail("cannot loop the video: " + name);
      ++pass;
      framesThisPass = 0;
      continue;
    }
    if (read < 0) return Fail("damaged video (" + AvErrorText(read) + "): " + name);
    const bool ours = c.packet->stream_index == c.stream;
    const bool corrupt = (c.packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
    const int sent = ours && !corrupt ? avcodec_send_packet(c.codec.get(), c.packet.get()) : 0;
    // av_packet_unref resets the packet's fields, so stream and corruption were noted before it;
    // releasing here covers the error returns too.
    av_packet_unref(c.packet.get());
    if (ours && corrupt) return Fail("truncated video data: " + name);
    if (sent < 0 && sent != AVERROR(EAGAIN)) return Fail("damaged video data (" + AvErrorText(sent) + "): " + name);
    if (ours && !drain()) return;
  }
}

}  // namespace Engine::Media
