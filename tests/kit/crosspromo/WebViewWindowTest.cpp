// The desktop Java side of the web-view ads on its own: in a window the overlay shows the
// promoted app's name, a click area and a close button and reports what the player does;
// headless the device profile's script reports. Reports arrive through the listener on the
// Java-side thread.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "android/AndroidJava.h"
#include "android/JavaRuntime.h"
#include "android/crosspromotion/WebViewAdClasses.h"
#include "device/DeviceProfile.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/ImmediateGui.h"
#include "kit/crosspromo/DisplayContent.h"
#include "render/window/SdlEvents.h"

namespace CrossPromoTest {
namespace {

// Calls the ad classes' static Java methods, then runs engine frames until a recording listener
// holds the expected number of reports and compares their text. The fixture owns the runtime, the
// listener and an HTML page whose title the overlay is expected to draw. Window tests look up
// items in the last drawn GUI frame and send SDL mouse events to their centres; headless tests
// change the device profile before the show call instead. Report counts run on through a whole
// test, so a loop inside a test counts from the size it found.
constexpr int kWidth = 300;
constexpr int kHeight = 500;

// Records the reports of the Java side.
class RecordingListener final : public Android::AndroidJavaProxy {
 public:
  RecordingListener() : AndroidJavaProxy(std::string(Android::kWebViewAdEventListener)) {}
  Android::JavaValue Invoke(const std::string& method, Android::JavaArgs args) override {
    // Reports come in on the Java-side thread while the test thread polls them, so both sides take
    // this lock.
    const std::lock_guard lock(mutex_);
    // Once false this stays false: a single report from another thread fails the check, however
    // many follow on the right one.
    onJavaThread_ = onJavaThread_ && Android::JavaThread::IsCurrent();
    // The spaces are written even when the third argument is empty, so a click on ad-1 reads
    // "OnAdEventReceived ad-1 click " with a space at its end, which the expected strings must
    // keep.
    reports_.push_back(method + " " + Android::Arg<std::string>(args, 0) + " " + Android::Arg<std::string>(args, 1) + " " +
                       Android::Arg<std::string>(args, 2));
    return {};
  }
  std::vector<std::string> Reports() {
    const std::lock_guard lock(mutex_);
    return reports_;
  }
  bool OnJavaThread() {
    const std::lock_guard lock(mutex_);
    return onJavaThread_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> reports_;
  bool onJavaThread_ = true;
};

Engine::RunOptions Options(const std::filesystem::path& folder, bool window) {
  Engine::RunOptions options = EngineTest::TestOptions(folder);
  // Batch mode is the headless case; the window tests need it off so that the overlay draws and
  // can be clicked.
  options.batchMode = !window;
  options.screenWidth = kWidth;
  options.screenHeight = kHeight;
  return options;
}

class WebViewSideTest : public ::testing::Test {
 protected:
  // `folder` is declared before `runtime`, so its path already exists when the runtime's options
  // are built here.
  explicit WebViewSideTest(bool window = false) : runtime(Options(folder.path(), window)) {
    // Both sizes are the same 300 by 500, so a GUI item's rectangle can serve directly as mouse
    // coordinates in Click.
    translator.SetWindowSize({float(kWidth), float(kHeight)}, {float(kWidth), float(kHeight)});
    // A copy of the whole profile, because the headless tests replace the current one; the
    // destructor puts this copy back for the tests that follow.
    saved = *Android::DeviceProfile::Current();
    page = folder.path() / "page.html";
    std::ofstream(page) << "<html><head><title>Tiny Farm Tycoon</title></head></html>";
  }
  ~WebViewSideTest() override { Android::DeviceProfile::SetCurrent(saved); }

  void Frame(float dt = 1.0f / 60.0f) { runtime.Step(dt); }
  // Frames until `count` reports arrived (bounded).
  bool Reports(std::size_t count) {
    // Gives up after 600 rounds, which is ten seconds of game time at 1/60 s a frame. The pause of
    // a millisecond lets the Java-side thread work between frames.
    for (int i = 0; i < 600 && listener->Reports().size() < count; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return listener->Reports().size() >= count;
  }
  // Sets the listener before or after the show call, as `listenerFirst` says, because the ad kinds
  // differ in which one they take. The default creative is only a path whose file name appears in
  // the click area; tests that need a drawn picture pass a real file.
  void Show(std::string_view javaClass, const std::string& method, const std::string& id, bool listenerFirst,
            const std::string& creative = "/data/x/promo.mp4") {
    const Android::AndroidJavaClass java(javaClass);
    const std::string content = Tamrel::CrossPromo::BuildDisplayContent(creative);
    if (listenerFirst) java.CallStatic("SetAdEventListener", listener);
    java.CallStatic(method, id, page.string(), content);
    if (!listenerFirst) java.CallStatic("SetAdEventListener", listener);
  }
  // The result points into the last frame's item list, so copy what is needed from it before
  // running another frame. Null means that frame drew no picture.
  const Engine::UI::GuiItem* ImageItem() {
    for (const auto& item : Engine::UI::ImmediateGui::Current().lastFrame().items())
      if (item.kind == Engine::UI::GuiItem::Kind::Image) return &item;
    return nullptr;
  }
  // Frames until the overlay draws a picture (bounded: a video opens on a worker thread).
  const Engine::UI::GuiItem* AwaitImage() {
    for (int i = 0; i < 2000 && ImageItem() == nullptr; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ImageItem();
  }
  // Matches a part of the text and returns the first hit in drawing order, so the text passed in
  // must be distinctive. As with ImageItem, the pointer is meant for use before the next frame.
  const Engine::UI::GuiItem* Item(std::string_view text) {
    for (const auto& item : Engine::UI::ImmediateGui::Current().lastFrame().items())
      if (item.text.find(text) != std::string::npos) return &item;
    return nullptr;
  }
  // The assertion inside leaves only this helper when the item is missing; the calling test goes
  // on and fails at its next wait for a report.
  void Click(std::string_view text) {
    const auto* item = Item(text);
    ASSERT_NE(item, nullptr) << text;
    // The centre is worked out before any frame runs, because the item belongs to the frame drawn
    // last. An item at x 20 with width 100 is clicked at 70.
    const int x = static_cast<int>(item->rect.x + item->rect.width / 2);
    const int y = static_cast<int>(item->rect.y + item->rect.height / 2);
    // Press and release each get a frame of their own, so the GUI sees the button go down in one
    // frame and up in the next.
    for (const bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
      translator.Translate(e);
      Frame();
    }
  }

  EngineTest::TempFolder folder;
  Engine::Runtime runtime;
  Engine::Render::EventTranslator translator{runtime, runtime.Subsystem<Engine::InputSystem>()};
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  std::filesystem::path page;
  Android::DeviceProfile saved;
};

class WindowTest : public WebViewSideTest {
 protected:
  WindowTest() : WebViewSideTest(true) {}
};

TEST_F(WindowTest, InterstitialShowsTheAppAndReportsClickAndClose) {
  // The listener is set after the show call and must still receive the "shown" report.
  Show(Android::kWebViewInterstitialClass, "ShowInterstitial", "ad-1", false);
  ASSERT_TRUE(Reports(1));
  Frame();
  EXPECT_NE(Item("Tiny Farm Tycoon"), nullptr);
  Click("[promo.mp4]");
  ASSERT_TRUE(Reports(2));
  Click("Close");
  ASSERT_TRUE(Reports(3));
  EXPECT_EQ(listener->Reports(), (std::vector<std::string>{"OnAdEventReceived ad-1 shown true", "OnAdEventReceived ad-1 click ",
                                                           "OnAdEventReceived ad-1 hidden "}));
  EXPECT_TRUE(listener->OnJavaThread());
  // The overlay is drawn anew each frame, so one more is needed before its absence can be seen.
  Frame();
  EXPECT_EQ(Item("Tiny Farm Tycoon"), nullptr);
}

TEST_F(WindowTest, RewardedIsEarnedOnlyAfterTheViewingTime) {
  struct Case {
    float watched;
    const char* reward;
  };
  // Two rewarded ads in a row on one listener: ad-1 is closed too early, ad-2 late enough. Each
  // round waits for its own two reports on top of those already there.
  int n = 0;
  for (const Case c : {Case{0.5f, "false"}, Case{4.0f, "true"}}) {
    const std::string id = "ad-" + std::to_string(++n);
    const auto before = listener->Reports().size();
    Show(Android::kWebViewRewardedClass, "ShowRewarded", id, false);
    ASSERT_TRUE(Reports(before + 1));
    // One long step stands for the viewing time. The short frame after it and the two of the click
    // add only 3/60 s, so the first case stays near 0.55 s and the second near 4.05 s.
    Frame(c.watched);
    Frame();
    Click("Close");
    ASSERT_TRUE(Reports(before + 2));
    EXPECT_EQ(listener->Reports().back(), "OnAdEventReceived " + id + " hidden " + c.reward);
  }
}

TEST_F(WindowTest, BannerStaysUntilHiddenAndTellsWhenReplaced) {
  Show(Android::kWebViewBannerClass, "ShowBanner", "b-1", true);
  ASSERT_TRUE(Reports(1));
  Frame();
  Click("Play Tiny Farm Tycoon");
  ASSERT_TRUE(Reports(2));
  // Showing b-2 without hiding b-1 first brings two reports at once, hence the count goes from 2
  // to 4. The click before it brought only one, so a tap leaves the banner up.
  Show(Android::kWebViewBannerClass, "ShowBanner", "b-2", true);
  ASSERT_TRUE(Reports(4));
  Android::AndroidJavaClass(Android::kWebViewBannerClass).CallStatic("HideBanner");
  ASSERT_TRUE(Reports(5));
  Android::AndroidJavaClass(Android::kWebViewBannerClass).CallStatic("UnloadBanner");
  ASSERT_TRUE(Reports(6));
  const auto reports = listener->Reports();
  EXPECT_EQ(std::vector<std::string>(reports.begin(), reports.begin() + 2),
            (std::vector<std::string>{"OnAdEventReceived b-1 shown true", "OnAdEventReceived b-1 click "}));
  // The replaced banner's override and the new one's show, in either order.
  EXPECT_EQ((std::set<std::string>{reports[2], reports[3]}),
            (std::set<std::string>{"OnAdEventReceived b-1 override ", "OnAdEventReceived b-2 shown true"}));
  EXPECT_EQ(reports[4], "OnAdEventReceived b-2 hidden ");
  EXPECT_EQ(reports[5], "OnAdEventReceived b-2 unloaded ");
}

// Real pictures and videos below the data folder that the build passes in as a macro, so the
// overlay has something to decode.
std::filesystem::path Creative(const std::string& relative) {
  return std::filesystem::path(COPTER_BACKEND_DATA_DIR) / "content" / relative;
}

// The click area shows the creative's picture in its own shape; a video's frames keep changing
// past its end (it loops), in the same picture; closing the ad takes the picture away.
TEST_F(WindowTest, CreativesAreDrawnFromTheirLocalFiles) {
  struct Case {
    std::string_view javaClass;
    const char* method;
    const char* creative;
    // Text that identifies the click area: the file name in brackets for an interstitial, the
    // app's title for a banner.
    const char* area;
    // Expected width divided by height, 6.4 for the 320 by 50 pictures and about 1.78 for the
    // video.
    float aspect;
    bool moving;
  };
  const std::vector<Case> cases = {
      {Android::kWebViewInterstitialClass, "ShowInterstitial", "tinyfarm/banner.png", "[banner.png]", 320.0f / 50.0f, false},
      {Android::kWebViewInterstitialClass, "ShowInterstitial", "paperpilot/banner.jpg", "[banner.jpg]", 320.0f / 50.0f, false},
      {Android::kWebViewBannerClass, "ShowBanner", "tinyfarm/promo.mp4", "Play Tiny Farm Tycoon", 320.0f / 180.0f, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.creative);
    // Interstitials take the listener set after their show call, banners the one before.
    const bool banner = c.javaClass == Android::kWebViewBannerClass;
    Show(c.javaClass, c.method, "c-" + std::to_string(++n), banner, Creative(c.creative).string());
    const auto* image = AwaitImage();
    ASSERT_NE(image, nullptr);
    const auto* area = Item(c.area);
    ASSERT_NE(area, nullptr);
    // The rectangle and the picture are copied out now, since the frames below replace the item
    // they came from.
    const Engine::Rect shown = image->rect;
    EXPECT_NEAR(shown.width / shown.height, c.aspect, 0.05f);
    // The picture must lie within the click area on all four sides; half a pixel is allowed for
    // rounding.
    EXPECT_GE(shown.x, area->rect.x - 0.5f);
    EXPECT_GE(shown.y, area->rect.y - 0.5f);
    EXPECT_LE(shown.x + shown.width, area->rect.x + area->rect.width + 0.5f);
    EXPECT_LE(shown.y + shown.height, area->rect.y + area->rect.height + 0.5f);
    const auto picture = image->picture;
    // Four bytes for each pixel with no padding between rows, so a 320 by 50 picture holds 64000.
    ASSERT_EQ(picture->pixels().size(), static_cast<std::size_t>(picture->width() * picture->height() * 4));

    // Three seconds of a two-second video; a picture changes only when a frame arrives.
    std::set<std::uint64_t> versions;
    for (int i = 0; i < 90; ++i) {
      Frame(1.0f / 30.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ASSERT_NE(ImageItem(), nullptr);
      EXPECT_EQ(ImageItem()->picture, picture);
      // Versions count only from the 76th frame on, about 2.5 s in and so past the end of a
      // two-second video. A video that stopped would give one version over these 15 frames, as a
      // still picture does.
      if (i >= 75) versions.insert(picture->version());
    }
    if (c.moving) {
      EXPECT_GT(versions.size(), 1u) << "the video stopped at its end";
    } else {
      EXPECT_EQ(versions.size(), 1u);
    }

    if (banner) {
      Android::AndroidJavaClass(Android::kWebViewBannerClass).CallStatic("HideBanner");
      // No button is pressed here to run frames along the way, so a few are run to let the hide
      // reach the overlay.
      for (int i = 0; i < 5; ++i) Frame();
    } else {
      Click("Close");
      Frame();
    }
    // Also keeps the cases apart: a picture left over would satisfy AwaitImage for the next
    // creative at once.
    EXPECT_EQ(ImageItem(), nullptr);
  }
}

// Headless nothing is opened for a creative that could be drawn: the script alone reports.
TEST_F(WebViewSideTest, HeadlessShowsNoCreative) {
  Android::DeviceProfile device = saved;
  device.crossPromotion = {true, 0.5, false, false};
  Android::DeviceProfile::SetCurrent(device);
  Show(Android::kWebViewInterstitialClass, "ShowInterstitial", "h-1", false, Creative("tinyfarm/promo.mp4").string());
  ASSERT_TRUE(Reports(2));
  // The "hidden" report of an interstitial carries no reward value, unlike that of a rewarded ad.
  EXPECT_EQ(listener->Reports(), (std::vector<std::string>{"OnAdEventReceived h-1 shown true", "OnAdEventReceived h-1 hidden "}));
  EXPECT_TRUE(Engine::UI::ImmediateGui::Current().lastFrame().items().empty());
  EXPECT_EQ(Engine::GameObject::Find("Web view video"), nullptr);
}

// Headless, the device profile's script plays the ad.
TEST_F(WebViewSideTest, HeadlessScriptsFollowTheDeviceProfile) {
  struct Case {
    bool succeeds;
    bool click;
    // When `succeeds` is false the click and reward settings have no effect: the third case sets
    // both and still expects "shown false" alone.
    bool reward;
    std::vector<std::string> reports;
  };
  const std::vector<Case> cases = {
      {true, true, true, {"shown true", "click ", "hidden true"}},
      {true, false, false, {"shown true", "hidden false"}},
      {false, true, true, {"shown false"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    Android::DeviceProfile device = saved;
    device.crossPromotion = {c.succeeds, 2.0, c.click, c.reward};
    Android::DeviceProfile::SetCurrent(device);
    const std::string id = "r-" + std::to_string(++n);
    const auto before = listener->Reports().size();
    Show(Android::kWebViewRewardedClass, "ShowRewarded", id, false);
    ASSERT_TRUE(Reports(before + c.reports.size()));
    // 200 frames are about 3.3 s of game time; a surplus report arriving in them would make `mine`
    // longer than expected.
    for (int i = 0; i < 200; ++i) Frame();  // nothing more follows
    const auto reports = listener->Reports();
    std::vector<std::string> mine;
    // Cuts off the method name and the id, so that "OnAdEventReceived r-1 hidden true" is compared
    // as "hidden true".
    for (std::size_t i = before; i < reports.size(); ++i) mine.push_back(reports[i].substr(std::string("OnAdEventReceived " + id + " ").size()));
    EXPECT_EQ(mine, c.reports) << id;
  }
}

}  // namespace
}  // namespace CrossPromoTest
