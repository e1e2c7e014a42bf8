// One showing of a web-view cross-promotion ad on the desktop: in a window an overlay with the
// promoted app's name, a click area showing the creative (its image, or its video looping) and
// (interstitial, rewarded) a close button; headless the device profile's script. Reports go to the ad's listener on the Java-side thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Engine {
struct Rect;
namespace UI {
class GuiContext;
}
}  // namespace Engine

namespace Android {

class CreativeView;

enum class WebViewAdKind { Interstitial, Rewarded, Banner };

class WebViewAdSession : public std::enable_shared_from_this<WebViewAdSession> {
 public:
  // (eventId, data): sends one event of this ad to its listener.
  using Report = std::function<void(const std::string& eventId, const std::string& data)>;

  WebViewAdSession(WebViewAdKind kind, std::string adId, std::string hostPagePath, std::string displayContent, Report report);
  ~WebViewAdSession();
  WebViewAdSession(const WebViewAdSession&) = delete;
  WebViewAdSession& operator=(const WebViewAdSession&) = delete;

  const std::string& adId() const { return adId_; }
  // Puts the ad on screen (main thread): reports "shown", then plays the script or waits for
  // the player.
  void Start();
  // Takes the ad off screen without a report (a banner hidden or unloaded by the app).
  void Close();
  void SendReport(const std::string& eventId, const std::string& data) const;

  // The promoted app's name: the host page's <title>, else the creative's file name.
  static std::string PromotedName(const std::string& hostPagePath, const std::string& creativePath);
  // The creative's local path from the display content ("$asset_path_0$"), empty when unreadable.
  static std::string CreativePath(const std::string& displayContent);

 private:
  void RunScript();
  void OpenOverlay();
  void Finish(bool rewardEarned);
  void DrawCreative(Engine::UI::GuiContext& gui, const Engine::Rect& area) const;

  const WebViewAdKind kind_;
  const std::string adId_;
  const std::string hostPagePath_;
  const std::string creativePath_;
  const Report report_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> rewardReady_{false};
  int screen_ = 0;
  // Made with the overlay, on the main thread; released there by Close.
  std::unique_ptr<CreativeView> view_;
};

}  // namespace Android
