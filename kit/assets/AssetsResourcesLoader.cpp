// Downloading into the cache and loading textures and bundles from files.
#include "kit/assets/AssetsResourcesLoader.h"

#include <filesystem>
#include <fmt/format.h>
#include <fstream>

#include "engine/runtime/Runtime.h"
#include "engine/async/RoutineScheduler.h"
#include "kit/assets/AssetFileDownloadRequest.h"
#include "kit/assets/AssetsRequestStatusCode.h"
#include "kit/assets/AssetsUtility.h"
#include "kit/assets/Cache.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"

namespace Tamrel::Assets {
namespace {

// Takes an asset request from a remote address or a file to a finished texture or bundle.
// DownloadAndLoad fetches the file and hands its location to LoadResourceFromFile, which chooses
// the texture or the bundle path by the request's dynamic type. Textures are read and decoded
// within the call, while bundles run in a coroutine that can wait from frame to frame. The outcome
// is written to the request before Finish is called on it.
constexpr const char* kTextureError = "Requested texture cannot be loaded. Make sure it is encoded as jpg or png.";
constexpr const char* kBundleError = "Requested asset bundle cannot be loaded. Make sure it has not been loaded already.";

// An ArgumentException from the path lookup becomes an empty string. Both callers test for that
// before they open anything, so a bad path ends as ResourceLoadFailed on the request and does not
// throw.
std::string ResolvedPath(const std::string& relativePath, Utility::TargetDirectory targetDirectory) {
  try {
    return Utility::FileUtility::GetGlobalPathToFile(relativePath, targetDirectory);
  } catch (const ArgumentException&) {
    return {};
  }
}

// The component host runs the routine when Core has one; otherwise the current runtime's scheduler
// takes it.
void StartRoutine(::Engine::Routine routine) {
  if (auto* host = Core::ComponentHost()) {
    host->StartRoutine(std::move(routine));
  } else {
    ::Engine::Runtime::Current().routines().Start(std::move(routine), nullptr);
  }
}

}  // namespace

// The bundle type is tested first, then the texture type. A null held is allowed and just leaves
// the bundle file without a hold.
void AssetsResourcesLoader::LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request, const std::string& relativePath,
                                                 Utility::TargetDirectory targetDirectory, std::shared_ptr<HeldFiles> held) {
  request->SetState(AssetRequestState::Loading);
  if (auto bundle = std::dynamic_pointer_cast<BundleRequest>(request)) {
    // Taken before the routine starts, so the file is held across all the frames the bundle needs
    // and CleanCache skips it meanwhile. Textures need no hold because they are read before this
    // method returns.
    HeldFiles::Token hold = held ? held->Hold(relativePath) : HeldFiles::Token();
    StartRoutine(LoadBundleFromFile(std::move(bundle), relativePath, targetDirectory, std::move(hold)));
  } else if (auto texture = std::dynamic_pointer_cast<TextureRequest>(request)) {
    LoadTexture(texture, relativePath, targetDirectory);
  } else {
    // Takes back the Loading state set above, so the request does not look busy once the exception
    // has reached the caller.
    request->SetState(AssetRequestState::Idle);
    throw ArgumentException("Unsupported AssetRequest type: " + std::string(request->FullTypeName()) + ".");
  }
}

void AssetsResourcesLoader::LoadTexture(const std::shared_ptr<TextureRequest>& request, const std::string& relativePath,
                                        Utility::TargetDirectory targetDirectory) {
  const TextureLoadArgs defaults;
  // A request may carry no load arguments. The defaults object lives until the method ends, which
  // keeps this reference valid.
  const ITextureLoadArgs& args = request->LoadArgs() ? *request->LoadArgs() : defaults;
  std::string path;
  std::shared_ptr<::Engine::Media::Texture> texture;
  // A request that has a file download is read from that download's destination, and relativePath
  // and targetDirectory are then ignored. Without one, the path is resolved from those two.
  if (request->FileDownloadRequest || targetDirectory != Utility::TargetDirectory::StreamingAssets) {
    path = request->FileDownloadRequest ? request->FileDownloadRequest->DestinationPath() : ResolvedPath(relativePath, targetDirectory);
    texture = path.empty() ? nullptr : LoadTexture(path, args);
  } else {
    // Shipped files live inside the package and are read through the file utility.
    path = relativePath;
    texture = DecodeTexture(Utility::FileUtility::ReadBinaryFile(relativePath, targetDirectory), relativePath, args);
  }
  // A bad path, an unreadable file and a picture that does not decode all arrive here as null and
  // share one error text. DecodeTexture logs the particular reason for the last two.
  if (!texture) {
    request->SetError(kTextureError);
    request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    request->Finish(false);
    return;
  }
  Log::InfoFormat("Loaded Texture from path {0}.", path);
  // The status and the texture are in place before Finish, so whoever reacts to the end of the
  // request finds both.
  request->SetStatusCode(AssetsRequestStatusCode::Success);
  request->SetLoadedTexture(std::move(texture));
  request->Finish(true);
}

// Reads the whole file into memory. A file that does not open leaves bytes without a value, which
// DecodeTexture reports in the same way as an empty file.
std::shared_ptr<::Engine::Media::Texture> AssetsResourcesLoader::LoadTexture(const std::string& texturePath, const ITextureLoadArgs& args) {
  std::ifstream in(texturePath, std::ios::binary);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (in) {
    bytes.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A read error throws away what was read so far, so half a picture is not decoded.
    if (in.bad()) bytes.reset();
  }
  return DecodeTexture(std::move(bytes), texturePath, args);
}

// The label serves the messages and also names the texture by its stem: "icons/star.png" gives
// "star".
std::shared_ptr<::Engine::Media::Texture> AssetsResourcesLoader::DecodeTexture(std::optional<std::vector<std::uint8_t>> bytes,
                                                                               const std::string& label, const ITextureLoadArgs& args) {
  if (!bytes || bytes->empty()) {
    Log::WarningFormat("Resource \"{0}\" is read as null, please check if file exist.", label);
    return nullptr;
  }
  // An unsupported format only causes a warning; decoding goes on.
  if (!TextureLoadArgs::IsFormatSupported(args.Format())) {
    Log::WarningFormat("Current platform does not support this format {0}. The texture will be decompressed.",
                       TextureLoadArgs::FormatName(args.Format()));
  }
  // A picture that does not decode is reported, not handed on as an empty texture.
  auto decoded = ::Engine::Media::Texture::Decode(*bytes, std::filesystem::path(label).stem().string());
  if (!decoded) {
    Log::WarningFormat("Resource \"{0}\" is not a readable picture: {1}", label, decoded.error());
    return nullptr;
  }
  return decoded.value();
}

::Engine::Routine AssetsResourcesLoader::LoadBundleFromFile(std::shared_ptr<BundleRequest> request, std::string relativePath,
                                                            Utility::TargetDirectory targetDirectory, HeldFiles::Token hold) {
  // This branch has no co_await, so once the routine runs it finishes in one go and reports no
  // progress on the way.
  if (targetDirectory == Utility::TargetDirectory::StreamingAssets) {
    // Shipped bundles are read whole through the file utility and opened in place.
    auto bytes = Utility::FileUtility::ReadBinaryFile(relativePath, targetDirectory);
    auto opened = bytes ? ::Engine::Media::AssetBundle::FromBytes(std::move(*bytes), std::filesystem::path(relativePath).stem().string())
                        : ::Engine::Media::LoadResult<::Engine::Media::AssetBundle>::Failure("not found");
    auto* runtime = ::Engine::Runtime::TryCurrent();
    // Opening the bundle is not enough: the registry also has to accept it. A missing runtime or a
    // refused Add counts as a failed load, and the opened bundle is then not handed to the
    // request.
    const bool added = opened && runtime && runtime->Subsystem<::Engine::Media::AssetBundleRegistry>().Add(opened.value());
    request->SetBundle(added ? opened.value() : nullptr);
    request->SetError(added ? std::string() : std::string(kBundleError));
    request->SetStatusCode(added ? AssetsRequestStatusCode::Success : AssetsRequestStatusCode::ResourceLoadFailed);
    request->Finish(added);
    co_return;
  }
  const std::string path = ResolvedPath(relativePath, targetDirectory);
  // An empty path gives no load at all. The loop is skipped and the request ends below as
  // ResourceLoadFailed.
  std::shared_ptr<::Engine::Media::AssetBundleLoad> load = path.empty() ? nullptr : ::Engine::Media::AssetBundleLoad::Start(path);
  bool shutDown = false;
  while (load && !load->isDone()) {
    // Tested on each pass before waiting again, so a shutdown ends the wait. The flag then keeps
    // the unfinished load from being read below.
    if (Core::IsShuttingDown()) {
      shutDown = true;
      request->SetProgress(0.0f);
      request->SetBundle(nullptr);
      break;
    }
    request->SetProgress(load->progress());
    co_await ::Engine::NextFrame();
  }
  if (!shutDown) {
    request->SetBundle(load ? load->bundle() : nullptr);
    if (!request->Bundle()) {
      request->SetError(kBundleError);
      request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    } else {
      request->SetStatusCode(AssetsRequestStatusCode::Success);
    }
  }
  // Lets go of the file before Finish, so code that reacts to the end of the request no longer
  // finds it held by this routine.
  hold.reset();
  request->Finish(request->StatusCode() == AssetsRequestStatusCode::Success);
}

// Common part of both public forms. The variant is null for a temporary file.
void AssetsResourcesLoader::DownloadAndLoad(const std::shared_ptr<AssetRequest>& request, const std::string& relativeSavePath,
                                            const std::string& url, std::uint32_t version, std::int32_t timeout,
                                            std::shared_ptr<HeldFiles> held, std::shared_ptr<Config::AssetsResourceVariant> variant) {
  request->SetState(AssetRequestState::Downloading);
  auto download = AssetFileDownloadRequest::Create(url, relativeSavePath, version, timeout, held);
  // Stored before the start because LoadTexture later takes its path from this download.
  request->FileDownloadRequest = download;
  // The download belongs to the request: the handlers hold the request and the variant only
  // weakly, so a request or a configuration dropped meanwhile ends the download.
  std::weak_ptr<AssetRequest> weak = request;
  std::weak_ptr<Config::AssetsResourceVariant> weakVariant = variant;
  download->StartDownload(
      [weak](float progress) {
        if (const auto owner = weak.lock()) owner->SetProgress(progress);
      },
      [weak, held, weakVariant](const std::shared_ptr<IAssetFileDownloadRequest>& finished) {
        const auto owner = weak.lock();
        if (!owner) return;
        const auto variant = weakVariant.lock();
        LoadResourceFromFile(owner, finished->DownloadedFileLocation(), Utility::TargetDirectory::PersistentDataPath, held);
        // Cleared only if the variant still points to this request, so a newer one stays. By now a
        // texture is finished, but a bundle may still be loading: the variant counts as
        // downloading only until its load has begun. The local owner keeps the request alive here.
        if (variant && variant->DownloadRequest == owner) variant->DownloadRequest.reset();
      },
      [weak, weakVariant](const std::shared_ptr<IAssetFileDownloadRequest>& failed) {
        const auto owner = weak.lock();
        if (!owner) return;
        const auto variant = weakVariant.lock();
        // Released before Finish, so a callback that tries the same resource again is not refused
        // as AlreadyDownloading.
        if (variant && variant->DownloadRequest == owner) variant->DownloadRequest.reset();
        owner->SetError(failed->Error());
        owner->SetStatusCode(failed->StatusCode());
        owner->SetState(AssetRequestState::Idle);
        owner->Finish(false);
      });
}

void AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                              const std::string& relativeSavePath, const std::string& url,
                                                              std::uint32_t version, std::int32_t timeout, std::shared_ptr<HeldFiles> held) {
  // With no variant the weak pointer locks to null, and the handlers skip the steps that clear it.
  DownloadAndLoad(request, relativeSavePath, url, version, timeout, std::move(held), nullptr);
}

void AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                              const Config::AssetsServerConfig& serverConfig,
                                                              const Config::AssetsResource& resource,
                                                              const std::shared_ptr<Config::AssetsResourceVariant>& variant,
                                                              std::int32_t timeout, std::shared_ptr<HeldFiles> held) {
  const std::string url = AssetsUtility::CombineUri(serverConfig.url, variant->serverRelativePath);
  // Set before the download starts, so the handlers find the request here and can clear it
  // whenever they run.
  variant->DownloadRequest = request;
  DownloadAndLoad(request, AssetsUtility::GetVariantCachePath(resource, *variant), url, variant->requiredVersion, timeout,
                  std::move(held), variant);
}

}  // namespace Tamrel::Assets
