// Decoding one video file on a worker thread of its own (libavformat, libavcodec, libswscale
// to RGBA) into a small bounded queue of frames that the main thread takes in order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Engine::Media {

struct VideoInfo {
  int width = 0;
  int height = 0;
  double frameRate = 0.0;
  double length = 0.0;          // seconds of one pass
  std::uint64_t frameCount = 0;  // frames of one pass
};

// One decoded picture: RGBA8, top row first, at the decoder's output size.
struct VideoFrame {
  std::int64_t index = 0;  // within its pass
  int pass = 0;            // 0 for the first pass, counting up each time the video loops
  double time = 0.0;       // seconds from the start of its pass
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Owned by the video player. The worker opens the file, then decodes ahead until the queue
// holds `queueCapacity` frames; at the end it starts over while looping is on. Damaged data,
// an unknown codec or a video shorter than its index says end the worker with an error.
// Destroying the decoder stops and joins the worker.
class VideoDecoder {
 public:
  struct Options {
    std::filesystem::path file;
    bool looping = false;
    int outputWidth = 0;  // 0: the video's own size
    int outputHeight = 0;
    std::size_t queueCapacity = 3;
  };
  enum class Status { Opening, Ready, Failed };

  explicit VideoDecoder(Options options);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  Status status() const;
  std::string error() const;
  // Valid once Ready.
  VideoInfo info() const;
  void SetLooping(bool looping) { looping_.store(looping); }

  // Waits until the queue has a frame, the video has ended or failed, or `timeout` passed;
  // then returns the first frame's pass and time without taking it.
  struct Peek {
    bool available = false;
    int pass = 0;
    double time = 0.0;
  };
  Peek WaitFront(std::chrono::milliseconds timeout);
  // Takes the first frame (empty when none is queued).
  std::optional<VideoFrame> Pop();
  // Hands a frame's buffer back for reuse.
  void Recycle(std::vector<std::uint8_t> buffer);
  // The worker has decoded its last frame (not looping) or failed.
  bool ended() const;
  // Frames decoded since the start (all passes).
  std::uint64_t decodedFrames() const { return decoded_.load(); }

 private:
  struct Codec;
  void Run();
  // Fills `frame` from the decoder's current picture; false when stopping.
  bool Deliver(VideoFrame frame);
  void Fail(std::string error);

  Options options_;
  std::atomic<bool> looping_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> decoded_{0};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Status status_ = Status::Opening;
  std::string error_;
  VideoInfo info_;
  bool ended_ = false;
  std::deque<VideoFrame> queue_;
  std::vector<std::vector<std::uint8_t>> spare_;
  std::jthread worker_;
};

}  // namespace Engine::Media
