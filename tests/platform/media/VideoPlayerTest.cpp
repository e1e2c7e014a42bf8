// The video player over the sample promotion video (320x180 H.264, 60 frames, 2 s) on the
// runtime's manual clock: frames in order, loop points, pause, damaged inputs and the worker.
#include "media/VideoPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "EngineTestSupport.h"
#include "MediaTestFiles.h"
#include "engine/core/GameObject.h"
#include "media/VideoSource.h"

namespace {

using Engine::Media::RenderTexture;
using Engine::Media::VideoPlayer;
using Engine::Media::VideoRenderMode;
using MediaTest::Content;

// The sample runs at 30 frames a second, so one Frame of this length moves the video on by exactly
// one picture.
constexpr float kVideoFrame = 1.0f / 30.0f;

// Linux lists one entry per thread of the process in this folder, so the count includes threads
// started by libraries.
std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Holds the target texture and collects the player's events, so that tests can compare counts
// after running frames.
class VideoPlayerTest : public EngineTest::EngineFixture {
 protected:
  // Makes a player that is set up but not started. The path goes to the player unchanged as its
  // URL, which lets a test pass an address that is no file.
  VideoPlayer* MakePlayer(const std::filesystem::path& file, bool looping) {
    auto* host = Engine::GameObject::Create("screen");
    auto* player = host->AddComponent<VideoPlayer>();
    player->SetUrl(file.string());
    player->SetRenderMode(VideoRenderMode::RenderTexture);
    // The target is taken at this moment, so a test that wants another texture must replace
    // `target` before calling MakePlayer.
    player->SetTargetTexture(target);
    player->SetIsLooping(looping);
    player->loopPointReached += [this](VideoPlayer&) { ++loops; };
    player->prepareCompleted += [this](VideoPlayer&) { ++prepared; };
    player->errorReceived += [this](VideoPlayer&, const std::string& message) { errors.push_back(message); };
    return player;
  }

  // Frames until the player plays (or reports an error); the worker opens the file meanwhile.
  void FramesUntilPlaying(VideoPlayer& player, float dt) {
    // Stops on the frame in which playing begins; that frame already shows picture 0, so tests
    // count their further frames from there. An error or 4000 rounds ends the wait as well, hence
    // the callers' checks.
    for (int i = 0; i < 4000 && !player.isPlaying() && errors.empty(); ++i) {
      Frame(dt);
      // Sleeping gives the worker real time but moves no video time, as the clock advances only
      // through Frame.
      if (!player.isPlaying()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Shared with the player, so tests can read the pixels and the write count that the player
  // leaves in it.
  std::shared_ptr<RenderTexture> target = std::make_shared<RenderTexture>(320, 180, "square");
  int loops = 0;
  int prepared = 0;
  std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, PlaysEveryFrameOfTheSampleInOrderIntoTheTexture) {
  VideoPlayer* player = MakePlayer(Content("stackrush/promo.mp4"), false);
  std::vector<std::int64_t> shown;
  // Set before Play, so that picture 0 is reported too.
  player->SetSendFrameReadyEvents(true);
  player->frameReady += [&](VideoPlayer&, std::int64_t frame) { shown.push_back(frame); };
  player->Play();
  FramesUntilPlaying(*player, kVideoFrame);
  ASSERT_TRUE(player->isPlaying()) << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(player->frameCount(), 60u);
  EXPECT_DOUBLE_EQ(player->length(), 2.0);
  EXPECT_EQ(player->width(), 320);
  EXPECT_EQ(player->height(), 180);
  EXPECT_DOUBLE_EQ(player->frameRate(), 30.0);

  // Picture 0 is shown already; 59 more steps reach picture 59, the last of 60, without touching
  // the end.
  Frames(59, kVideoFrame);
  std::vector<std::int64_t> expected(60);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::int64_t>(i);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(loops, 0);
  EXPECT_NEAR(player->time(), 59.0 / 30.0, 1e-4);

  // The test picture is colourful: the texture holds no blank frame.
  const auto pixels = target->pixels();
  // Counts bytes, not pixels. Opaque alpha alone makes exactly a quarter of the bytes bright, so
  // passing the strict comparison takes bright colour bytes as well.
  const auto lit = std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v > 40; });
  EXPECT_GT(lit, static_cast<long>(pixels.size() / 4));

  Frame(kVideoFrame);  // the clock reaches 2 s: the end of a video that does not loop
  EXPECT_EQ(loops, 1);
  EXPECT_FALSE(player->isPlaying());
  // After the end the last picture stays current.
  EXPECT_EQ(player->frame(), 59);
  // Another second of clock time must bring neither a second loop event nor a further picture.
  Frames(30, kVideoFrame);
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(shown.size(), 60u);
  EXPECT_TRUE(errors.empty());
}

// One run of the two-second sample, with the loop events and the playing state expected at its
// end.
struct LoopCase {
  bool looping;
  int frames;  // frames of 1/60 s after the first one shown
  int loops;
  bool playing;
};

class VideoLoops : public VideoPlayerTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(VideoLoops, TheLoopPointIsNotifiedOncePerPass) {
  const LoopCase c = GetParam();
  VideoPlayer* player = MakePlayer(Content("stackrush/promo.mp4"), c.looping);
  player->Play();
  FramesUntilPlaying(*player, 1.0f / 60.0f);
  ASSERT_TRUE(player->isPlaying());
  Frames(c.frames);
  EXPECT_EQ(loops, c.loops);
  EXPECT_EQ(player->isPlaying(), c.playing);
  if (c.playing) {
    // Two clock frames make one video frame, and the count wraps at 60: 119 gives 59, 120 gives 0,
    // and 390 gives 195 % 60 = 15.
    EXPECT_EQ(player->frame(), (c.frames / 2) % 60);
  }
  EXPECT_TRUE(errors.empty());
}

// A pass lasts 2 s, or 120 frames of 1/60 s. 119 is the last frame before the loop point and 120
// the first on it; 390 is three passes and 30 frames. Without looping, the single end is told once
// and playing stops.
INSTANTIATE_TEST_SUITE_P(Passes, VideoLoops,
                         ::testing::Values(LoopCase{true, 119, 0, true}, LoopCase{true, 120, 1, true},
                                           LoopCase{true, 390, 3, true}, LoopCase{false, 119, 0, true},
                                           LoopCase{false, 390, 1, false}));

// Preparing must raise its event but leave the frame at -1 and the target unwritten, however many
// frames pass.
TEST_F(VideoPlayerTest, PrepareAloneOpensTheVideoWithoutPlayingIt) {
  VideoPlayer* player = MakePlayer(Content("stackrush/promo.mp4"), false);
  player->SetPlayOnAwake(false);
  player->Prepare();
  // Waits on isPrepared instead of FramesUntilPlaying, because this player is not meant to start.
  for (int i = 0; i < 4000 && !player->isPrepared() && errors.empty(); ++i) {
    Frame(kVideoFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(player->isPrepared());
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(player->frameCount(), 60u);
  Frames(10, kVideoFrame);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->frame(), -1);
  EXPECT_EQ(target->writes(), 0u);

  // The file is open already, so one frame is enough to show picture 0, and the prepared event is
  // not raised again.
  player->Play();
  Frame(kVideoFrame);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->frame(), 0);
  EXPECT_EQ(prepared, 1);
}

// Time that passes while paused must not be caught up afterwards.
TEST_F(VideoPlayerTest, PauseHoldsTheFrameAndPlayGoesOn) {
  VideoPlayer* player = MakePlayer(Content("stackrush/promo.mp4"), false);
  player->Play();
  FramesUntilPlaying(*player, kVideoFrame);
  Frames(10, kVideoFrame);
  EXPECT_EQ(player->frame(), 10);
  player->Pause();
  Frames(10, kVideoFrame);
  EXPECT_EQ(player->frame(), 10);
  EXPECT_TRUE(player->isPaused());
  player->Play();
  // Six frames give five steps, so the video goes from picture 10 to 15.
  Frames(6, kVideoFrame);  // the resuming frame adds no time
  EXPECT_EQ(player->frame(), 15);
}

// An empty `file` means that nothing is written and the player gets a path that does not exist;
// empty `bytes` with a name make an existing file of zero length.
struct DamagedCase {
  const char* label;
  std::string file;                 // written into the test folder unless empty
  std::vector<std::uint8_t> bytes;  // its content
};

std::vector<std::uint8_t> UnknownCodec() {
  // The sample with its codec tag renamed: a container the demuxer reads, a codec nobody has.
  auto bytes = MediaTest::ReadBytes(Content("stackrush/promo.mp4"));
  const std::string tag = "avc1";
  // Replaces each occurrence by a tag of the same length, so sizes and offsets in the container
  // stay right. The next search may start at the same place, as the old tag is gone from there.
  for (auto it = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()); it != bytes.end();
       it = std::search(it, bytes.end(), tag.begin(), tag.end()))
    std::copy_n("zzzz", 4, it);
  return bytes;
}

std::vector<std::uint8_t> DamagedPictures() {
  // The coded pictures after the first key frame overwritten with noise.
  auto bytes = MediaTest::ReadBytes(Content("stackrush/promo.mp4"));
  // Noise of the file's own length, so that the same index can be used in both.
  const auto noise = MediaTest::Garbage(bytes.size());
  // The bytes before 6000 stay as they are and the file keeps its length.
  for (std::size_t i = 6000; i < bytes.size(); ++i) bytes[i] = noise[i];
  return bytes;
}

// The cases fail at different stages, from a path without a file to pictures that cannot be
// decoded, and all go through the same test.
std::vector<DamagedCase> DamagedVideos() {
  using namespace MediaTest;
  const auto mp4 = ReadBytes(Content("stackrush/promo.mp4"));
  return {
      {"Truncated", "cut.mp4", Truncated(mp4, 0.5)},
      {"HeaderOnly", "head.mp4", Truncated(mp4, 0.02)},
      {"Garbage", "noise.mp4", Garbage(40000)},
      {"Missing", "", {}},
      {"WrongExtension", "picture.mp4", ReadBytes(Content("stackrush/banner.png"))},
      {"ZeroBytes", "empty.mp4", {}},
      {"UnknownCodec", "codec.mp4", UnknownCodec()},
      {"DamagedPictures", "noise-inside.mp4", DamagedPictures()},
  };
}

class DamagedVideo : public VideoPlayerTest, public ::testing::WithParamInterface<DamagedCase> {};

// However far the player gets with a file, the outcome must be the same: one message, then neither
// playing nor prepared.
TEST_P(DamagedVideo, GivesOneErrorNotificationAndStops) {
  const DamagedCase& c = GetParam();
  std::filesystem::path file = folder.path() / "absent.mp4";
  if (!c.file.empty()) {
    file = folder.path() / c.file;
    MediaTest::WriteBytes(file, c.bytes);
  }
  VideoPlayer* player = MakePlayer(file, false);
  player->Play();
  // Long enough for the whole video to have been due.
  for (int i = 0; i < 4000 && errors.empty(); ++i) {
    // 4000 frames of 1/30 s are about 133 s of video time for a video of 2 s; the loop ends
    // earlier at the first error.
    Frame(kVideoFrame);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors.front().empty());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->isPrepared());
  // One more second shows that the error is not repeated and that stopping on it does not count as
  // reaching the end.
  Frames(30, kVideoFrame);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(loops, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedVideo, ::testing::ValuesIn(DamagedVideos()),
                         [](const auto& info) { return std::string(info.param.label); });

// Checks the refusal through a player first, then the URL rules directly.
TEST_F(VideoPlayerTest, UrlsOtherThanLocalFilesAreRefusedWithAnError) {
  VideoPlayer* player = MakePlayer("http://127.0.0.1:9/promo.mp4", false);
  player->Play();
  // A single frame without waiting must be enough for the refusal.
  Frame();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.front().find("only local files"), std::string::npos);

  struct Case {
    const char* url;
    const char* path;  // null: refused
  };
  // Plain paths pass unchanged, relative ones included. A file URL may name no host or localhost,
  // and its %20 becomes a space. Other schemes, other hosts, an encoded zero byte, an escape cut
  // short as in "%2" and an empty URL are refused.
  for (const Case& c : {Case{"file:///a/b%20c.mp4", "/a/b c.mp4"}, Case{"file://localhost/a.mp4", "/a.mp4"},
                        Case{"videos/a.mp4", "videos/a.mp4"}, Case{"/abs/a.mp4", "/abs/a.mp4"},
                        Case{"https://example.invalid/a.mp4", nullptr}, Case{"concat:/a.mp4|/b.mp4", nullptr},
                        Case{"pipe:0", nullptr}, Case{"file://otherhost/a.mp4", nullptr},
                        Case{"file:///a%00b.mp4", nullptr}, Case{"file:///a%2", nullptr}, Case{"", nullptr}}) {
    const auto resolved = Engine::Media::ResolveVideoUrl(c.url);
    if (c.path == nullptr) {
      EXPECT_FALSE(resolved) << c.url;
    } else {
      ASSERT_TRUE(resolved) << c.url << ": " << resolved.error();
      EXPECT_EQ(resolved.value()->string(), c.path);
    }
  }
}

TEST_F(VideoPlayerTest, StoppingOrDestroyingThePlayerJoinsItsWorker) {
  {
    // A first player, so that threads the libraries keep for good are counted in the baseline.
    VideoPlayer* warmup = MakePlayer(Content("stackrush/promo.mp4"), true);
    warmup->Play();
    FramesUntilPlaying(*warmup, kVideoFrame);
    warmup->Stop();
  }
  // Taken after the first player has stopped, so its worker is not part of the count.
  const std::size_t baseline = ThreadCount();
  VideoPlayer* player = MakePlayer(Content("stackrush/promo.mp4"), true);
  player->Play();
  FramesUntilPlaying(*player, kVideoFrame);
  Frames(5, kVideoFrame);
  // A playing video adds exactly one thread to the process.
  EXPECT_EQ(ThreadCount(), baseline + 1);
  player->Stop();
  // No frame runs between Stop and this count, so Stop itself must wait for the worker to end.
  EXPECT_EQ(ThreadCount(), baseline);
  EXPECT_EQ(player->frame(), -1);

  player->Play();
  FramesUntilPlaying(*player, kVideoFrame);
  EXPECT_EQ(ThreadCount(), baseline + 1);
  Engine::Object::Destroy(player->gameObject());
  // The destroyed object goes away during this frame, and its worker must be gone by the end of
  // it.
  Frame();
  EXPECT_EQ(ThreadCount(), baseline);
}

TEST_F(VideoPlayerTest, APIOnlyKeepsTheFrameInItsOwnTextureAndHeadlessUploadsNothing) {
  VideoPlayer* player = MakePlayer(Content("stackrush/promo.mp4"), false);
  // Replaces the mode set by MakePlayer; the target stays assigned, and its write count below
  // shows that it is left alone.
  player->SetRenderMode(VideoRenderMode::APIOnly);
  player->Play();
  FramesUntilPlaying(*player, kVideoFrame);
  Frames(3, kVideoFrame);
  ASSERT_TRUE(player->texture());
  EXPECT_EQ(player->texture()->width(), 320);
  // Picture 0 from the wait plus three more frames make four writes.
  EXPECT_EQ(player->texture()->writes(), 4u);
  EXPECT_EQ(target->writes(), 0u);
  EXPECT_EQ(player->texture()->gpu().uploads(), 0u);
}

TEST_F(VideoPlayerTest, ScalesIntoATargetOfAnotherSize) {
  // Must come before MakePlayer, which hands the current `target` to the player.
  target = std::make_shared<RenderTexture>(64, 64);
  VideoPlayer* player = MakePlayer(Content("stackrush/promo.mp4"), false);
  player->Play();
  FramesUntilPlaying(*player, kVideoFrame);
  EXPECT_EQ(target->writes(), 1u);
  EXPECT_EQ(target->width(), 64);
  // The player reports the video's own width, not that of the texture it is scaled into.
  EXPECT_EQ(player->width(), 320);
}

}  // namespace
