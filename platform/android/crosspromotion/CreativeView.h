// The picture of a web-view ad's creative in a window: a local image file decoded once, or a
// local video played on a looping video player into a render texture, one frame at a time.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/ImmediateGui.h"

namespace Engine {
class GameObject;
namespace Media {
class VideoPlayer;
}
}  // namespace Engine

namespace Android {

enum class CreativeKind { None, Image, Video };

// Owned by one ad showing; made, used and destroyed on the main thread of a running engine.
// A video's player lives on a scene object of its own, destroyed with the view.
class CreativeView {
 public:
  // Opens `file` (a path the download manager wrote): a video by its extension (mp4, webm,
  // mov, m4v), else an image. A file that cannot be read or decoded leaves the view empty,
  // with a warning naming the file.
  explicit CreativeView(const std::string& file);
  ~CreativeView();
  CreativeView(const CreativeView&) = delete;
  CreativeView& operator=(const CreativeView&) = delete;

  CreativeKind kind() const { return kind_; }
  // What to draw now: empty until a picture exists (a video before its first prepare).
  std::shared_ptr<const Engine::UI::GuiPicture> picture() const { return shown_->picture; }

  static bool IsVideoFile(const std::string& file);

 private:
  void OpenImage(const std::string& file);
  void OpenVideo(const std::string& file);

  // Shared with the player's handlers, which may run after the view is gone: a destroyed
  // scene object goes at the end of its frame.
  struct Shown {
    std::shared_ptr<const Engine::UI::GuiPicture> picture;
  };
  CreativeKind kind_ = CreativeKind::None;
  std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
  Engine::Ref<Engine::GameObject> host_;
};

}  // namespace Android
