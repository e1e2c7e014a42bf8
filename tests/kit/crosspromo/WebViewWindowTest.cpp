// The desktop Java side of the web-view ads on its own: in a window the overlay shows the
// promoted app's name, a click area and a close button and reports what the player does;
// headless the device profile's script reports. Reports arrive through the listener on the
// Java-side thread.
#include <gtest/gtest.h>

#include <SDL.h>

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
#include "engine/input/InputSystem.h"
#include "engine/ui/ImmediateGui.h"
#include "kit/crosspromo/DisplayContent.h"
#include "render/window/SdlEvents.h"

namespace CrossPromoTest {
namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 500;

// Records the reports of the Java side.
class RecordingListener final : public Android::AndroidJavaProxy {
 public:
  RecordingListener() : AndroidJavaProxy(std::string(Android::kWebViewAdEventListener)) {}
  Android::JavaValue Invoke(const std::string& method, Android::JavaArgs args) override {
    const std::lock_guard lock(mutex_);
    onJavaThread_ = onJavaThread_ && Android::JavaThread::IsCurrent();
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
  options.batchMode = !window;
  options.screenWidth = kWidth;
  options.screenHeight = kHeight;
  return options;
}

class WebViewSideTest : public ::testing::Test {
 protected:
  explicit WebViewSideTest(bool window = false) : runtime(Options(folder.path(), window)) {
    translator.SetWindowSize({float(kWidth), float(kHeight)}, {float(kWidth), float(kHeight)});
    saved = *Android::DeviceProfile::Current();
    page = folder.path() / "page.html";
    std::ofstream(page) << "<html><head><title>Tiny Farm Tycoon</title></head></html>";
  }
  ~WebViewSideTest() override { Android::DeviceProfile::SetCurrent(saved); }

  void Frame(float dt = 1.0f / 60.0f) { runtime.Step(dt); }
  // Frames until `count` reports arrived (bounded).
  bool Reports(std::size_t count) {
    for (int i = 0; i < 600 && listener->Reports().size() < count; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return listener->Reports().size() >= count;
  }
  void Show(std::string_view javaClass, const std::string& method, const std::string& id, bool listenerFirst) {
    const Android::AndroidJavaClass java(javaClass);
    const std::string content = Tamrel::CrossPromo::BuildDisplayContent("/data/x/promo.mp4");
    if (listenerFirst) java.CallStatic("SetAdEventListener", listener);
    java.CallStatic(method, id, page.string(), content);
    if (!listenerFirst) java.CallStatic("SetAdEventListener", listener);
  }
  const Engine::UI::GuiItem* Item(std::string_view text) {
    for (const auto& item : Engine::UI::ImmediateGui::Current().lastFrame().items())
      if (item.text.find(text) != std::string::npos) return &item;
    return nullptr;
  }
  void Click(std::string_view text) {
    const auto* item = Item(text);
    ASSERT_NE(item, nullptr) << text;
    const int x = static_cast<int>(item->rect.x + item->rect.width / 2);
    const int y = static_cast<int>(item->rect.y + item->rect.height / 2);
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
  Frame();
  EXPECT_EQ(Item("Tiny Farm Tycoon"), nullptr);
}

TEST_F(WindowTest, RewardedIsEarnedOnlyAfterTheViewingTime) {
  struct Case {
    float watched;
    const char* reward;
  };
  int n = 0;
  for (const Case c : {Case{0.5f, "false"}, Case{4.0f, "true"}}) {
    const std::string id = "ad-" + std::to_string(++n);
    const auto before = listener->Reports().size();
    Show(Android::kWebViewRewardedClass, "ShowRewarded", id, false);
    ASSERT_TRUE(Reports(before + 1));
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

// Headless, the device profile's script plays the ad.
TEST_F(WebViewSideTest, HeadlessScriptsFollowTheDeviceProfile) {
  struct Case {
    bool succeeds;
    bool click;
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
    for (int i = 0; i < 200; ++i) Frame();  // nothing more follows
    const auto reports = listener->Reports();
    std::vector<std::string> mine;
    for (std::size_t i = before; i < reports.size(); ++i) mine.push_back(reports[i].substr(std::string("OnAdEventReceived " + id + " ").size()));
    EXPECT_EQ(mine, c.reports) << id;
  }
}

}  // namespace
}  // namespace CrossPromoTest
