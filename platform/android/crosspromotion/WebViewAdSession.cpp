// The desktop web view of a cross-promotion ad.
#include "android/crosspromotion/WebViewAdSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "android/JavaRuntime.h"
#include "android/crosspromotion/CreativeView.h"
#include "android/privacy/RealtimeDelay.h"
#include "device/DeviceProfile.h"
#include "engine/async/MainThreadQueue.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/Application.h"
#include "engine/ui/ImmediateGui.h"

namespace Android {
namespace {

// Only the head of a host page is read for its title.
constexpr std::size_t kMaxTitleSearchBytes = 64 * 1024;

// Chooses between overlay and script: no running engine counts as headless, just like batch mode.
bool HasWindow() {
  const Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
  return runtime != nullptr && !runtime->options().batchMode;
}

std::string Trim(std::string text) {
  const auto isSpace = [](unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isSpace));
  // base() of the reverse iterator points just past the last non-space character, so the erase
  // begins there. Text made up of whitespace is already empty by now, and the erase does nothing.
  text.erase(std::find_if_not(text.rbegin(), text.rend(), isSpace).base(), text.end());
  return text;
}

}  // namespace

// Extracts the creative's path but schedules nothing: weak_from_this() works once a shared_ptr
// owns the session, so timers and overlay wait for Start().
WebViewAdSession::WebViewAdSession(WebViewAdKind kind, std::string adId, std::string hostPagePath, std::string displayContent, Report report)
    : kind_(kind),
      adId_(std::move(adId)),
      hostPagePath_(std::move(hostPagePath)),
      creativePath_(CreativePath(displayContent)),
      report_(std::move(report)) {}

// Covers a session dropped without Close(). The runtime is looked up with TryCurrent because the
// engine may already be gone.
WebViewAdSession::~WebViewAdSession() {
  if (screen_ == 0) return;
  if (Engine::Runtime* runtime = Engine::Runtime::TryCurrent()) {
    if (auto* gui = runtime->FindSubsystem<Engine::UI::ImmediateGui>()) gui->Remove(screen_);
  }
}

std::string WebViewAdSession::CreativePath(const std::string& displayContent) {
  // With exceptions switched off, malformed text gives a discarded value, which fails the object
  // test and ends as an empty path.
  const auto content = nlohmann::json::parse(displayContent, nullptr, false);
  if (!content.is_object()) return {};
  const auto found = content.find("$asset_path_0$");
  return found != content.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string WebViewAdSession::PromotedName(const std::string& hostPagePath, const std::string& creativePath) {
  std::ifstream page(hostPagePath, std::ios::binary);
  if (page) {
    std::string head(kMaxTitleSearchBytes, '\0');
    page.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cuts the buffer to the bytes really read. A page shorter than the limit sets the stream's
    // fail state, but gcount() is still right.
    head.resize(static_cast<std::size_t>(page.gcount()));
    const auto open = head.find("<title>");
    const auto close = open == std::string::npos ? std::string::npos : head.find("</title>", open);
    if (close != std::string::npos) {
      // 7 is the length of "<title>": with the tag at 10 and "</title>" at 25, the title is the 8
      // characters from 17. The match is exact, so a tag with attributes or capitals falls through
      // to the file name.
      std::string title = Trim(head.substr(open + 7, close - open - 7));
      if (!title.empty()) return title;
    }
  }
  return std::filesystem::path(creativePath).filename().string();
}

// The posted task holds its own copies and not `this`, so a report still goes out if the session
// is destroyed before the Java-side thread runs it.
void WebViewAdSession::SendReport(const std::string& eventId, const std::string& data) const {
  auto report = report_;
  JavaThread::Post([report, eventId, data] {
    if (report) report(eventId, data);
  });
}

void WebViewAdSession::Start() {
  const bool succeeds = DeviceProfile::Current()->crossPromotion.showSucceeds;
  // The profile's verdict counts only when headless; with a window the ad is shown regardless. A
  // failed show is marked finished and sends no "hidden" afterwards.
  if (!HasWindow() && !succeeds) {
    SendReport("shown", "false");
    finished_ = true;
    return;
  }
  SendReport("shown", "true");
  if (HasWindow()) {
    OpenOverlay();
  } else {
    RunScript();
  }
}

void WebViewAdSession::RunScript() {
  const auto script = DeviceProfile::Current()->crossPromotion;
  const std::weak_ptr<WebViewAdSession> weak = weak_from_this();
  if (script.click) {
    // With showSeconds at 10, the click comes at 5 s and the end at 10 s. The finished check drops
    // the click if the ad was closed in between.
    AfterRealtime(script.showSeconds / 2.0, [weak] {
      if (const auto self = weak.lock(); self && !self->finished_) self->SendReport("click", "");
    });
  }
  // Banners stay until the app hides or unloads them.
  if (kind_ == WebViewAdKind::Banner) return;
  // If the app closed the ad first, Finish() sees the finished flag and reports nothing.
  AfterRealtime(script.showSeconds, [weak, earned = script.rewardEarned] {
    if (const auto self = weak.lock()) self->Finish(earned);
  });
}

void WebViewAdSession::OpenOverlay() {
  // Resolved once here and captured, because PromotedName reads the host page from disk and the
  // callback below runs for every GUI pass.
  const std::string name = PromotedName(hostPagePath_, creativePath_);
  const std::string creative = std::filesystem::path(creativePath_).filename().string();
  const std::weak_ptr<WebViewAdSession> weak = weak_from_this();
  if (kind_ == WebViewAdKind::Rewarded) {
    // The timer just unlocks the reward; the ad stays up until the close button is pressed, and
    // closing earlier reports "hidden" with "false".
    AfterRealtime(DeviceProfile::Current()->crossPromotion.showSeconds, [weak] {
      if (const auto self = weak.lock()) self->rewardReady_ = true;
    });
  }
  // The click area carries the creative's name; its picture, when it can be shown, covers it.
  view_ = std::make_unique<CreativeView>(creativePath_);
  // The callback holds the session weakly; a strong reference would let the overlay keep alive the
  // very session whose destructor removes it.
  screen_ = Engine::UI::ImmediateGui::Current().Add(nullptr, [weak, name, creative](Engine::UI::GuiContext& gui) {
    const auto self = weak.lock();
    if (!self || self->finished_) return;
    const float width = static_cast<float>(Engine::Screen::width());
    const float height = static_cast<float>(Engine::Screen::height());
    if (self->kind_ == WebViewAdKind::Banner) {
      // A strip at the bottom, as a banner sits on a phone.
      const float strip = std::max(48.0f, height * 0.08f);
      gui.Label(name, {0, height - strip, width * 0.35f, strip});
      // In a 1000x1000 window the strip is 80 high from y 920: 350 for the name, then 650 for the
      // click area.
      const Engine::Rect area{width * 0.35f, height - strip, width * 0.65f, strip};
      if (gui.Button("Play " + name + " [" + creative + "]", area)) self->SendReport("click", "");
      self->DrawCreative(gui, area);
      return;
    }
    const float margin = width * 0.08f;
    const float line = std::max(40.0f, height * 0.06f);
    gui.Label(name, {margin, margin + line, width - 2 * margin, line});
    const Engine::Rect area{margin, margin + 2.5f * line, width - 2 * margin, height - 2 * margin - 3.5f * line};
    if (gui.Button("[" + creative + "]", area)) self->SendReport("click", "");
    self->DrawCreative(gui, area);
    const bool rewarded = self->kind_ == WebViewAdKind::Rewarded;
    const std::string close = rewarded && !self->rewardReady_ ? "Close (no reward yet)" : "Close";
    // Kept as the last step: Finish() releases the view that DrawCreative uses.
    if (gui.Button(close, {width - margin - width * 0.3f, margin * 0.5f, width * 0.3f, line})) self->Finish(rewarded && self->rewardReady_);
  });
}

void WebViewAdSession::DrawCreative(Engine::UI::GuiContext& gui, const Engine::Rect& area) const {
  if (!view_) return;
  // Until a picture exists, nothing is drawn and the button's text stays visible.
  if (const auto picture = view_->picture()) gui.Image(picture, Engine::UI::FitPicture(area, picture->width(), picture->height()));
}

void WebViewAdSession::Finish(bool rewardEarned) {
  // The exchange lets one caller through, so the script's timer and the close button cannot both
  // report "hidden", and neither can after Close().
  if (finished_.exchange(true)) return;
  Close();
  SendReport("hidden", kind_ == WebViewAdKind::Rewarded ? (rewardEarned ? "true" : "false") : "");
}

void WebViewAdSession::Close() {
  // Set before the early return, since a headless showing has no overlay yet its pending script
  // must still be stopped.
  finished_ = true;
  if (screen_ == 0) return;
  if (Engine::Runtime* runtime = Engine::Runtime::TryCurrent()) {
    if (auto* gui = runtime->FindSubsystem<Engine::UI::ImmediateGui>()) gui->Remove(screen_);
  }
  // Zero means no overlay, so a second Close() or the destructor does not remove it again.
  screen_ = 0;
  view_.reset();
}

}  // namespace Android
