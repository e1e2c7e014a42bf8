// Image and video creatives of the web-view ads, decoded for the immediate-mode overlay.
#include "android/crosspromotion/CreativeView.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "media/RenderTexture.h"
#include "media/Texture.h"
#include "media/VideoPlayer.h"

namespace Android {
namespace {

// Keeps just the last path component, so the warnings below name a creative without its folder.
std::string FileName(const std::string& file) { return std::filesystem::path(file).filename().string(); }

}  // namespace

// Judges by the name alone: "Clip.MP4" yields ".mp4" and counts as video, while a file without an
// extension is treated as an image.
bool CreativeView::IsVideoFile(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  // The unsigned char parameter matters because std::tolower is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> kVideo{".mp4", ".webm", ".mov", ".m4v"};
  return std::find(kVideo.begin(), kVideo.end(), extension) != kVideo.end();
}

CreativeView::CreativeView(const std::string& file) {
  if (file.empty()) return;
  std::error_code error;
  // The error_code overload turns a failed lookup into "not a regular file" instead of an
  // exception out of the constructor.
  if (!std::filesystem::is_regular_file(file, error)) {
    Engine::Debug::LogWarning("web view: the creative " + FileName(file) + " is not on the device; showing its name");
    return;
  }
  if (IsVideoFile(file)) {
    OpenVideo(file);
  } else {
    OpenImage(file);
  }
}

CreativeView::~CreativeView() {
  // The player goes with its host object. Handlers that still run afterwards find their weak
  // pointer to `shown_` expired.
  if (Engine::GameObject* host = host_.get()) Engine::Object::Destroy(host);
}

void CreativeView::OpenImage(const std::string& file) {
  auto loaded = Engine::Media::Texture::Load(file);
  if (!loaded) {
    Engine::Debug::LogWarning("web view: the creative " + FileName(file) + " cannot be shown: " + loaded.error());
    return;
  }
  // Set after the load has succeeded, so a failed image stays None. A video is marked as Video up
  // front and keeps that kind even if playback fails.
  kind_ = CreativeKind::Image;
  shown_->picture = Engine::UI::MakePicture(std::shared_ptr<const Engine::Media::Texture>(loaded.value()));
}

void CreativeView::OpenVideo(const std::string& file) {
  kind_ = CreativeKind::Video;
  Engine::GameObject* host = Engine::GameObject::Create("Web view video");
  // Without this a scene change would destroy the player while the ad is still showing.
  Engine::Object::DontDestroyOnLoad(host);
  host_ = host;
  auto* player = host->AddComponent<Engine::Media::VideoPlayer>();
  player->SetPlayOnAwake(false);
  player->SetIsLooping(true);
  player->SetRenderMode(Engine::Media::VideoRenderMode::RenderTexture);
  player->SetUrl(file);
  const std::weak_ptr<Shown> weak = shown_;
  // The target takes the video's own size once it is known, so frames are taken over uncopied.
  player->prepareCompleted += [weak](Engine::Media::VideoPlayer& prepared) {
    const auto shown = weak.lock();
    if (!shown) return;
    // A target that already has the video's size is kept, so the published picture stays bound to
    // the texture being played into.
    if (const auto& target = prepared.targetTexture(); target && target->width() == prepared.width() && target->height() == prepared.height()) return;
    auto target = std::make_shared<Engine::Media::RenderTexture>(prepared.width(), prepared.height(), "web view video");
    // The picture is published before a frame has been drawn, so the target starts as opaque
    // black.
    target->Clear({0, 0, 0, 255});
    prepared.SetTargetTexture(target);
    shown->picture = Engine::UI::MakePicture(std::shared_ptr<const Engine::Media::Texture>(target));
  };
  player->errorReceived += [weak, name = FileName(file)](Engine::Media::VideoPlayer&, const std::string& message) {
    Engine::Debug::LogWarning("web view: the video creative " + name + " cannot be played: " + message);
    if (const auto shown = weak.lock()) shown->picture = nullptr;
  };
  // Started last, once both handlers are attached, so neither the prepare event nor an early error
  // is missed.
  player->Play();
}

}  // namespace Android
