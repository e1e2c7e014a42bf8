// The assets service: lookups, up-to-date tests, loads, downloads and the start-up clean-up.
#include "kit/assets/AssetsService.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

#include "engine/log/Milestones.h"
#include "kit/assets/AssetsRequestStatusCode.h"
#include "kit/assets/AssetsResourcesLoader.h"
#include "kit/assets/AssetsUtility.h"
#include "kit/assets/Cache.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"
#include "media/AssetBundle.h"

namespace Tamrel::Assets {
namespace {

using Utility::TargetDirectory;

// Answers lookups, loads and downloads for configured resources and for temporary files known by
// their URL. A configured load tries a bundle already in memory, then a shipped copy, then the
// cache with its older path, then the server. A variant's DownloadRequest marks its running
// download and keeps a second one from starting. InitializeService has to run first, because
// lookups go through the config node it sets. The shared held_ object keeps files in use out of
// the clean-up, and temporaryDownloads_ keeps plain URL downloads together for cancelling.
std::string Suffix(const Config::AssetsResourceVariant& variant) {
  return variant.identifier.empty() ? std::string() : " variant \"" + variant.identifier + "\"";
}

// A new request with the caller's callbacks on its events.
template <class Request, class Callback>
std::shared_ptr<Request> Subscribed(std::shared_ptr<Request> request, Callback ended, Callback progressUpdated) {
  // An empty callback is not registered. The handler gets the request as an argument and does not
  // capture it, so the request does not end up owning itself through its own event.
  if (ended) request->Finished += [ended = std::move(ended)](Request& r) { ended(r); };
  if (progressUpdated) request->ProgressUpdated += [progress = std::move(progressUpdated)](Request& r) { progress(r); };
  return request;
}

}  // namespace

AssetsService::AssetsService() = default;
AssetsService::~AssetsService() = default;

// Throws before InitializeService and after DeinitializeService, so callers need no null test. The
// reference must not be kept past DeinitializeService, which lets go of the node.
Config::AssetsConfigNode& AssetsService::Node() {
  if (!configNode_) throw InvalidOperationException("The assets service is not initialized.");
  return *configNode_;
}

void AssetsService::InitializeService() {
  // Without a Core config the service starts on a default-constructed node.
  configNode_ = Core::Config() ? Core::Config()->GetDeserializedPropertyTree<Config::AssetsConfigNode>(Config::AssetsConfigNode::Key)
                               : std::make_shared<Config::AssetsConfigNode>();
  // Default variants do not survive a restart: they have to be added after each InitializeService.
  defaultVariants_.clear();
  // Needs the node set above, since the clean-up reads the resources and the retention time from
  // it.
  const int removed = CleanCache();
  SetIsInitialized(true);
  ::Engine::Milestones::Write("assets", fmt::format("started: {} resources, {} cached files removed", configNode_->resources.size(), removed));
}

void AssetsService::DeinitializeService() {
  defaultVariants_.clear();
  // Has to come before the node is reset: CancelAllDownloads finds the running downloads through
  // it and returns at once when it is gone.
  CancelAllDownloads();
  configNode_.reset();
  SetIsInitialized(false);
}

// Two passes with different rules: a resource file goes when no configured variant names it, a
// temporary file when it has not been used for longer than the retention time. Held files survive
// both. The result counts the deletions asked for; what DeleteFile reports is not looked at.
int AssetsService::CleanCache() {
  int removed = 0;
  // Starts from all files in the resources directory and strikes out those that belong to a
  // variant. What is left over is deleted.
  auto files = Cache::GetFilesInDirectory(std::string(AssetsUtility::ResourcesRelativePath));
  for (auto& resource : Node().resources) {
    for (Variant* variant : GetVariants(resource)) {
      const std::string path = AssetsUtility::GetVariantCachePath(resource, *variant);
      // A variant can own two files, the one at its cache path and the one at its data path. Both
      // have to be struck out, or the loop below would delete part of a valid resource.
      const std::string data = Cache::GetCachedDataPath(path);
      std::erase_if(files, [&](const std::string& file) { return file == path || file == data; });
    }
  }
  for (const auto& file : files) {
    // A download or a bundle load may be using this file right now.
    if (held_->IsHeld(file)) continue;
    Log::InfoFormat("Removed undefined assets resource from the cache: {0}", file);
    Cache::DeleteFile(file, true);
    ++removed;
  }
  const auto now = std::chrono::system_clock::now();
  const auto retention = Node().TemporaryResourcesRetentionTimeSpan();
  for (const auto& file : Cache::GetFilesInDirectory(std::string(AssetsUtility::TemporaryFilesRelativePath))) {
    if (held_->IsHeld(file)) continue;
    // The limit itself still counts as fresh. With a retention of 7 days, a file last used exactly
    // 7 days ago stays and one used 8 days ago goes.
    if (now - Cache::GetLastAccessTimeToFile(file) <= retention) continue;
    Log::InfoFormat("Removed unused assets temporary file from the cache: {0}", file);
    Cache::DeleteFile(file, false);
    ++removed;
  }
  return removed;
}

// The list is only searched for membership, so a repeated identifier changes nothing and the order
// of adding gives no priority.
void AssetsService::AddDefaultVariant(const std::string& variantIdentifier) { defaultVariants_.push_back(variantIdentifier); }

// Returns a reference into the node's own list, valid only while the node lives and the list is
// not changed. The identifier has to match exactly, the first match wins, and an unknown one
// throws.
AssetsService::Resource& AssetsService::GetResource(const std::string& resourceIdentifier) {
  auto& resources = Node().resources;
  const auto found = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) { return r.identifier == resourceIdentifier; });
  if (found == resources.end()) {
    throw ArgumentException(fmt::format("Could not find resource named \"{0}\" in Assets config.", resourceIdentifier));
  }
  return *found;
}

AssetsService::Variant& AssetsService::GetVariant(Resource& resource) {
  // A resource without variants needs no entry in the default list; its own defaultVariant is the
  // answer.
  if (!resource.HasVariants()) return resource.defaultVariant;
  // The order of the resource's variants decides, not that of the defaults. With defaults "hd",
  // "en" and variants "en", "hd", the result is "en".
  for (auto& variant : resource.variants) {
    if (std::find(defaultVariants_.begin(), defaultVariants_.end(), variant.identifier) != defaultVariants_.end()) return variant;
  }
  throw ArgumentException("Resource with identifier \"" + resource.identifier +
                          "\" contains at least one variant. None from default variants were found. Use GetVariant with variantName instead.");
}

// Searches the variants list alone. The defaultVariant is not found by its identifier here, so a
// resource without variants ends in the exception.
AssetsService::Variant& AssetsService::GetVariant(Resource& resource, const std::string& variantIdentifier) {
  for (auto& variant : resource.variants) {
    if (variant.identifier == variantIdentifier) return variant;
  }
  throw ArgumentException("Variant with identifier \"" + variantIdentifier + "\" does not exist in \"" + resource.identifier + "\" resource.");
}

// The pointers lead into the node, so changes made through them last, and they expire with it.
// Once a resource has variants, its defaultVariant is left out.
std::vector<AssetsService::Variant*> AssetsService::GetVariants(Resource& resource) {
  std::vector<Variant*> all;
  if (!resource.HasVariants()) {
    all.push_back(&resource.defaultVariant);
    return all;
  }
  for (auto& variant : resource.variants) all.push_back(&variant);
  return all;
}

// The pointer leads to the variant but counts references on the whole node. A weak_ptr made from
// it therefore expires together with the node.
std::shared_ptr<AssetsService::Variant> AssetsService::Share(Variant& variant) const {
  // Shares the node's ownership: handlers that outlive a stop still find the variant.
  return std::shared_ptr<Variant>(configNode_, &variant);
}

// Reads the node without the test in Node(), so a caller must have gone through Node() first, as
// any variant from GetResource has. A variant with its own server url replaces the common server
// config as a whole.
const Config::AssetsServerConfig& AssetsService::ServerOf(const Variant& variant) const {
  return variant.customServerConfig.url.empty() ? configNode_->serverConfig : variant.customServerConfig;
}

// The version has to be high enough and the file has to exist. With a required version of 3, a
// shipped 3 or 5 will do, while a shipped 2 is passed over even if its file is there.
bool AssetsService::IsShippedCopyUsable(const Variant& variant) const {
  return !variant.streamingAssetsPath.empty() && variant.versionInStreamingAssets >= variant.requiredVersion &&
         Utility::FileUtility::FileExists(variant.streamingAssetsPath, TargetDirectory::StreamingAssets);
}

// A usable shipped copy settles the matter, and the cache is then not looked at.
bool AssetsService::IsUpToDate(const Resource& resource, const Variant& variant) const {
  return IsShippedCopyUsable(variant) || Cache::IsCachedVersionUpToDate(AssetsUtility::GetVariantCachePath(resource, variant), variant.requiredVersion);
}

// The older path depends on the server path alone, the current one on resource and variant. True
// means the file was moved and callers may treat the resource as up to date without testing again.
bool AssetsService::MoveFromOlderLayout(const Resource& resource, const Variant& variant) {
  const std::string older = AssetsUtility::GetFilePathInCache(variant.serverRelativePath);
  const std::string current = AssetsUtility::GetVariantCachePath(resource, variant);
  // Equal paths leave nothing to move. An older copy below the required version stays where it is,
  // and the caller goes on to its own cache test or a download.
  if (older == current || !Cache::IsCachedVersionUpToDate(older, variant.requiredVersion)) return false;
  Log::InfoFormat("Moving resource \"{0}\"{1} to the new path...", resource.identifier, Suffix(variant));
  Cache::MoveFile(older, current);
  return true;
}

// A DownloadRequest that is not null is the only sign of a running download, whether a load or
// DownloadResource put it there. An unknown resource, or one with no matching default variant,
// throws.
bool AssetsService::IsDownloadingResource(const std::string& resourceIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  return GetVariant(resource).DownloadRequest != nullptr;
}
bool AssetsService::IsDownloadingResource(const std::string& resourceIdentifier, const std::string& variantIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  return GetVariant(resource, variantIdentifier).DownloadRequest != nullptr;
}
// Null when nothing is being downloaded. After a load this is the caller's own texture or bundle
// request; after DownloadResource it is a plain AssetRequest that only tracks state and progress.
// The returned pointer keeps the request alive after the variant lets go of it.
std::shared_ptr<AssetRequest> AssetsService::GetCurrentDownloadRequest(const std::string& resourceIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  return GetVariant(resource).DownloadRequest;
}
std::shared_ptr<AssetRequest> AssetsService::GetCurrentDownloadRequest(const std::string& resourceIdentifier,
                                                                       const std::string& variantIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  return GetVariant(resource, variantIdentifier).DownloadRequest;
}

void AssetsService::CancelDownload(Variant& variant) {
  // Cancelling may clear the variant's request through its handlers: keep it meanwhile.
  const auto request = variant.DownloadRequest;
  // A request that has its file and moved on to Loading is left to finish.
  if (request && request->State() == AssetRequestState::Downloading) request->CancelDownload();
}

void AssetsService::CancelDownload(const std::string& resourceIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  auto& variant = GetVariant(resource);
  // Nothing to cancel is no error and gives just a warning, whereas an unknown identifier has
  // already thrown above.
  if (!variant.DownloadRequest) {
    Log::WarningFormat("There is no asset download request being active for the resource: {0}.", resourceIdentifier);
    return;
  }
  CancelDownload(variant);
}

void AssetsService::CancelDownload(const std::string& resourceIdentifier, const std::string& variantIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  auto& variant = GetVariant(resource, variantIdentifier);
  if (!variant.DownloadRequest) {
    Log::WarningFormat("There is no asset download request being active for the resource: {0} with variant {1}.", resourceIdentifier,
                       variantIdentifier);
    return;
  }
  CancelDownload(variant);
}

void AssetsService::CancelAllDownloads() {
  // Makes the call do nothing before the service has started or after it has stopped.
  if (!configNode_) return;
  for (auto& resource : configNode_->resources) {
    for (Variant* variant : GetVariants(resource)) {
      if (variant->DownloadRequest) CancelDownload(*variant);
    }
  }
  // The exchange empties the member first, and the loop walks the old list. Cancelling may run a
  // failure handler that calls Untrack, and Untrack erases from temporaryDownloads_, which would
  // upset a loop over the member itself.
  for (const auto& download : std::exchange(temporaryDownloads_, {})) download->CancelDownload();
}

// Uses the same test as DownloadResource, so true means that no download would be started. False
// can still end without one if the file is found at the older cache path.
bool AssetsService::IsResourceUpToDate(const std::string& resourceIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  return IsUpToDate(resource, GetVariant(resource));
}
bool AssetsService::IsResourceUpToDate(const std::string& resourceIdentifier, const std::string& variantIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  return IsUpToDate(resource, GetVariant(resource, variantIdentifier));
}

// Reports the cached file alone and gives an empty string when the path does not resolve. A
// resource served from its shipped copy is not reported here.
std::string AssetsService::GetCachedResourcePath(const std::string& resourceIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  return Cache::Resolve(Cache::GetCachedDataPath(AssetsUtility::GetVariantCachePath(resource, GetVariant(resource)))).value_or("");
}
std::string AssetsService::GetCachedResourcePath(const std::string& resourceIdentifier, const std::string& variantIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  const auto& variant = GetVariant(resource, variantIdentifier);
  return Cache::Resolve(Cache::GetCachedDataPath(AssetsUtility::GetVariantCachePath(resource, variant))).value_or("");
}

// Removes the same two files that CleanCache keeps for a variant. The shipped copy is not touched,
// so the resource may still count as up to date afterwards.
void AssetsService::DeleteCachedResource(const Resource& resource, const Variant& variant) {
  const std::string path = AssetsUtility::GetVariantCachePath(resource, variant);
  Cache::DeleteFile(Cache::GetCachedDataPath(path), true);
  Cache::DeleteFile(path, true);
}
void AssetsService::DeleteCachedResource(const std::string& resourceIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  DeleteCachedResource(resource, GetVariant(resource));
}
void AssetsService::DeleteCachedResource(const std::string& resourceIdentifier, const std::string& variantIdentifier) {
  auto& resource = GetResource(resourceIdentifier);
  DeleteCachedResource(resource, GetVariant(resource, variantIdentifier));
}

// Callbacks have to be on the request already, because several branches finish it before this
// method returns.
void AssetsService::Load(const std::shared_ptr<AssetRequest>& request, Resource& resource, Variant& variant) {
  // Only a variant with a resourceName can be found in memory. This comes first because a bundle
  // that is loaded already may fail to open again, as the loader's bundle error says. With no
  // runtime or no match, the search goes on to the files.
  if (auto bundleRequest = std::dynamic_pointer_cast<BundleRequest>(request); bundleRequest && !variant.resourceName.empty()) {
    auto* runtime = ::Engine::Runtime::TryCurrent();
    if (auto bundle = runtime ? runtime->Subsystem<::Engine::Media::AssetBundleRegistry>().Find(variant.resourceName) : nullptr) {
      Log::InfoFormat("Loading asset bundle \"{0}\" from memory...", variant.resourceName);
      bundleRequest->SetBundle(std::move(bundle));
      bundleRequest->SetStatusCode(AssetsRequestStatusCode::Success);
      bundleRequest->Finish(true);
      return;
    }
  }
  if (IsShippedCopyUsable(variant)) {
    // A shipped 5 with a required 3 is still used, but it is logged.
    if (variant.requiredVersion < variant.versionInStreamingAssets) {
      Log::WarningFormat("Resource \"{0}\"{1} version in streaming assets is higher than required. It can cause unexpected error in future updates.",
                         resource.identifier, Suffix(variant));
    }
    Log::InfoFormat("Loading resource \"{0}\"{1} from streaming assets...", resource.identifier, Suffix(variant));
    // No held_ is passed: the clean-up works on cache files, and shipped files are not among them.
    AssetsResourcesLoader::LoadResourceFromFile(request, variant.streamingAssetsPath, TargetDirectory::StreamingAssets);
    return;
  }
  const std::string cachePath = AssetsUtility::GetVariantCachePath(resource, variant);
  // The move is tried first. If it succeeds, the cache test is skipped and the file is loaded from
  // cachePath below.
  if (!MoveFromOlderLayout(resource, variant) && !Cache::IsCachedVersionUpToDate(cachePath, variant.requiredVersion)) {
    // One download per variant: a second request is refused at once and does not wait for the
    // first to end.
    if (variant.DownloadRequest) {
      request->SetError(
          "Another request is already downloading the resource variant. Check if any request is downloading the variant before "
          "starting the download. ");
      request->SetState(AssetRequestState::Idle);
      request->SetStatusCode(AssetsRequestStatusCode::AlreadyDownloading);
      request->Finish(false);
      return;
    }
    Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", resource.identifier, Suffix(variant));
    AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(request, ServerOf(variant), resource, Share(variant), Node().timeout, held_);
    return;
  }
  Log::InfoFormat("Loading resource \"{0}\"{1} from local cache...", resource.identifier, Suffix(variant));
  const std::string dataPath = Cache::GetCachedDataPath(cachePath);
  Cache::TouchAccessTime(dataPath);
  // The version was tested under cachePath, but the file to open is the one at dataPath. Passing
  // held_ lets a bundle hold it while it loads.
  AssetsResourcesLoader::LoadResourceFromFile(request, dataPath, TargetDirectory::PersistentDataPath, held_);
}

// Lookup errors throw out of this call before any file is touched. The returned request can
// already be finished, since a texture found locally is decoded within Load.
std::shared_ptr<TextureRequest> AssetsService::LoadTexture(const std::string& resourceIdentifier, TextureCallback ended,
                                                           TextureCallback progressUpdated) {
  auto& resource = GetResource(resourceIdentifier);
  auto request = Subscribed(std::make_shared<TextureRequest>(), std::move(ended), std::move(progressUpdated));
  Load(request, resource, GetVariant(resource));
  return request;
}
std::shared_ptr<TextureRequest> AssetsService::LoadTexture(const std::string& resourceIdentifier, const std::string& variantIdentifier,
                                                           TextureCallback ended, TextureCallback progressUpdated) {
  auto& resource = GetResource(resourceIdentifier);
  auto request = Subscribed(std::make_shared<TextureRequest>(), std::move(ended), std::move(progressUpdated));
  Load(request, resource, GetVariant(resource, variantIdentifier));
  return request;
}
// The caller may drop the returned request: the variant holds it during a download, and after that
// the bundle routine does.
std::shared_ptr<BundleRequest> AssetsService::LoadBundle(const std::string& resourceIdentifier, BundleCallback ended,
                                                         BundleCallback progressUpdated) {
  auto& resource = GetResource(resourceIdentifier);
  auto request = Subscribed(std::make_shared<BundleRequest>(), std::move(ended), std::move(progressUpdated));
  Load(request, resource, GetVariant(resource));
  return request;
}
std::shared_ptr<BundleRequest> AssetsService::LoadBundle(const std::string& resourceIdentifier, const std::string& variantIdentifier,
                                                         BundleCallback ended, BundleCallback progressUpdated) {
  auto& resource = GetResource(resourceIdentifier);
  auto request = Subscribed(std::make_shared<BundleRequest>(), std::move(ended), std::move(progressUpdated));
  Load(request, resource, GetVariant(resource, variantIdentifier));
  return request;
}

// Fetches the file and goes no further: nothing is decoded or opened, and the callbacks receive
// the file request.
void AssetsService::DownloadResource(const std::string& resourceIdentifier, ProgressCallback progressChangedTo, FileCallback succeeded,
                                     FileCallback failed) {
  auto& resource = GetResource(resourceIdentifier);
  DownloadResource(resource, GetVariant(resource), std::move(progressChangedTo), std::move(succeeded), std::move(failed));
}
void AssetsService::DownloadResource(const std::string& resourceIdentifier, const std::string& variantIdentifier,
                                     ProgressCallback progressChangedTo, FileCallback succeeded, FileCallback failed) {
  auto& resource = GetResource(resourceIdentifier);
  DownloadResource(resource, GetVariant(resource, variantIdentifier), std::move(progressChangedTo), std::move(succeeded),
                   std::move(failed));
}

// When no download is needed or allowed, the matching callback runs before this method returns, so
// callers must be ready for it at once.
void AssetsService::DownloadResource(Resource& resource, Variant& variant, ProgressCallback progressChangedTo, FileCallback succeeded,
                                     FileCallback failed) {
  const std::string url = AssetsUtility::CombineUri(ServerOf(variant).url, variant.serverRelativePath);
  const std::string cachePath = AssetsUtility::GetVariantCachePath(resource, variant);
  // A usable shipped copy is enough here, so success does not promise that a file exists at
  // cachePath.
  if (IsUpToDate(resource, variant) || MoveFromOlderLayout(resource, variant)) {
    // This request is never started. It only gives succeeded the same kind of object that a real
    // download would.
    auto done = AssetFileDownloadRequest::Create(url, cachePath, variant.requiredVersion, Node().timeout);
    if (progressChangedTo) progressChangedTo(1.0f);
    done->Finalize(true);
    if (succeeded) succeeded(done);
    return;
  }
  if (variant.DownloadRequest) {
    auto refused = AssetFileDownloadRequest::Create(url, cachePath, variant.requiredVersion, Node().timeout);
    refused->Finalize(false);
    // Written after Finalize, so AlreadyDownloading is the code that failed gets to see.
    refused->SetStatusCode(AssetsRequestStatusCode::AlreadyDownloading);
    // Progress goes to 1 on a refusal too, so a progress display comes to its end either way.
    if (progressChangedTo) progressChangedTo(1.0f);
    if (failed) failed(refused);
    return;
  }
  // Stands in the variant as a load's request would, which lets IsDownloadingResource,
  // CancelDownload and the test above treat both alike.
  auto tracking = std::make_shared<AssetRequest>();
  // CancelDownload acts only on a request in this state.
  tracking->SetState(AssetRequestState::Downloading);
  variant.DownloadRequest = tracking;
  auto download = AssetFileDownloadRequest::Create(url, cachePath, variant.requiredVersion, Node().timeout, held_);
  // The variant owns the tracking request, and that owns the download. The handlers below hold all
  // three weakly, so no ownership cycle arises.
  tracking->FileDownloadRequest = download;
  // Registered before the request's own handlers: the tracking request ends first. The variant
  // lets go of it (and of the download it owns) only in the request's own callbacks, once the
  // download has recorded its file.
  std::weak_ptr<AssetRequest> weak = tracking;
  std::weak_ptr<AssetFileDownloadRequest> weakDownload = download;
  const std::weak_ptr<Variant> weakVariant = Share(variant);
  download->FileDownload().ProgressChangedTo += [weak](float progress) {
    if (const auto owner = weak.lock()) owner->SetProgress(progress);
  };
  download->FileDownload().Succeeded += [weak] {
    const auto owner = weak.lock();
    if (!owner) return;
    owner->SetStatusCode(AssetsRequestStatusCode::Success);
    owner->Finish(true);
    owner->SetState(AssetRequestState::Idle);
  };
  download->FileDownload().Failed += [weak, weakDownload] {
    const auto owner = weak.lock();
    const auto file = weakDownload.lock();
    if (!owner || !file) return;
    owner->SetError(file->Error());
    // The code comes straight from the file download and uses the downloader's numbering, so it is
    // translated before it is stored on an asset request.
    owner->SetStatusCode(AssetsRequestStatusCode::AnalyzeFileDownloaderStatusCode(file->FileDownload().StatusCode()));
    owner->SetState(AssetRequestState::Idle);
    owner->Finish(false);
  };
  // Shared by both final callbacks. It clears the variant only if this tracking request is still
  // the one in it, and does nothing when the request or the node is gone.
  const auto release = [weak, weakVariant] {
    const auto owner = weak.lock();
    const auto shared = weakVariant.lock();
    if (owner && shared && shared->DownloadRequest == owner) shared->DownloadRequest.reset();
  };
  Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", resource.identifier, Suffix(variant));
  download->StartDownload(
      std::move(progressChangedTo),
      [release, succeeded](const std::shared_ptr<IAssetFileDownloadRequest>& r) {
        // Comes before the caller's callback, so that callback can start another download of the
        // same variant without being refused.
        release();
        if (succeeded) succeeded(r);
      },
      [release, failed](const std::shared_ptr<IAssetFileDownloadRequest>& r) {
        release();
        if (failed) failed(r);
      });
}

// A plain temporary download has no variant or asset request to own it, so this entry keeps it
// until Untrack or CancelAllDownloads takes it out.
void AssetsService::Track(const std::shared_ptr<AssetFileDownloadRequest>& request) { temporaryDownloads_.push_back(request); }
// Compares addresses, since the handlers know the download only by its interface. Nothing happens
// if CancelAllDownloads has taken the entry out already.
void AssetsService::Untrack(const IAssetFileDownloadRequest* request) {
  std::erase_if(temporaryDownloads_, [request](const auto& tracked) { return tracked.get() == request; });
}

void AssetsService::DownloadTemporaryResource(const std::string& url, std::uint32_t resourceVersion, ProgressCallback progressChangedTo,
                                              FileCallback succeeded, FileCallback failed) {
  if (url.empty()) {
    Log::ErrorFormat("Invalid url `{0}`.", url);
    if (progressChangedTo) progressChangedTo(1.0f);
    // There is no request for an empty url, so a failed callback has to be ready for null.
    if (failed) failed(nullptr);
    return;
  }
  bool upToDate = false;
  // The path and the version test are separate answers: a file of another version can be found
  // with upToDate false, and it is then downloaded again.
  if (const auto cached = Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate); cached && upToDate) {
    if (progressChangedTo) progressChangedTo(1.0f);
    // CleanCache measures the retention time from the last access, so this use gives the file a
    // new term.
    Cache::TouchAccessTime(*cached);
    auto done = AssetFileDownloadRequest::Create(url, *cached, resourceVersion, Node().timeout);
    done->Finalize(true);
    if (succeeded) succeeded(done);
    return;
  }
  std::optional<AssetMetadata> ignored;
  const std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, ignored);
  Log::InfoFormat("Downloading resource \"{0}\" from remote server...", url);
  // Always to the bare temporary path: the extension comes from the answer's Content-Type.
  const std::string bare = ignored ? path.substr(0, path.size() - ignored->fileExtension.size()) : path;
  auto download = AssetFileDownloadRequest::Create(url, bare, resourceVersion, Node().timeout, held_);
  // Tracked before the start, so a handler that runs early finds the entry to remove.
  Track(download);
  download->StartDownload(
      std::move(progressChangedTo),
      [this, succeeded](const std::shared_ptr<IAssetFileDownloadRequest>& r) {
        // The handlers reach the service through a plain pointer, so it has to outlive the
        // download. DeinitializeService cancels the tracked ones.
        Untrack(r.get());
        if (succeeded) succeeded(r);
      },
      [this, failed](const std::shared_ptr<IAssetFileDownloadRequest>& r) {
        Untrack(r.get());
        if (failed) failed(r);
      });
}

// Having a file is not enough; it also has to satisfy the requested version.
bool AssetsService::IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) {
  bool upToDate = false;
  return Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate).has_value() && upToDate;
}

// The metadata is not needed here, because the returned path already ends in the recorded
// extension.
void AssetsService::DeleteTemporaryResource(const std::string& url) {
  std::optional<AssetMetadata> metadata;
  const std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, metadata);
  Cache::DeleteFile(path, false);
}

// Does not test the version, so the path may be that of an outdated file. A URL without metadata
// gives none, unlike GetCachedResourcePath with its empty string.
std::optional<std::string> AssetsService::GetCachedTemporaryResourcePath(const std::string& url) {
  std::optional<AssetMetadata> metadata;
  const std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, metadata);
  if (!metadata) return std::nullopt;
  return Cache::Resolve(path);
}

// Knows no shipped copy and no older path, and does not refuse a second request: each call that
// finds no current file starts its own download. These downloads are not in temporaryDownloads_
// and are cancelled through their request.
void AssetsService::LoadTemporary(const std::shared_ptr<AssetRequest>& request, const std::string& url, std::uint32_t resourceVersion) {
  bool upToDate = false;
  if (const auto cached = Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate); cached && upToDate) {
    Log::InfoFormat("Will load resource '{0}' from local cache under path '{1}'.", url, *cached);
    Cache::TouchAccessTime(*cached);
    // A temporary file is opened at the very path that was found, without the data path lookup
    // that Load makes.
    AssetsResourcesLoader::LoadResourceFromFile(request, *cached, TargetDirectory::PersistentDataPath, held_);
    return;
  }
  Log::InfoFormat("Will download resource '{0}' from remote server.", url);
  std::optional<AssetMetadata> metadata;
  const std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, metadata);
  // Trims the extension as DownloadTemporaryResource does, because a file cached as png may come
  // back as another type.
  const std::string bare = metadata ? path.substr(0, path.size() - metadata->fileExtension.size()) : path;
  AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(request, bare, url, resourceVersion, Node().timeout, held_);
}

// During a download the loader's handlers hold the request only weakly, and no variant owns it
// here. The caller has to keep the returned pointer, or the download ends with it.
std::shared_ptr<TextureRequest> AssetsService::LoadTemporaryTexture(const std::string& url, std::uint32_t resourceVersion,
                                                                    TextureCallback ended, TextureCallback progressUpdated) {
  auto request = Subscribed(std::make_shared<TextureRequest>(std::make_shared<TextureLoadArgs>()), std::move(ended), std::move(progressUpdated));
  LoadTemporary(request, url, resourceVersion);
  return request;
}
// Differs from the other overloads only in the load arguments; cache lookup and download are the
// same.
std::shared_ptr<TextureRequest> AssetsService::LoadTemporaryTexture(const std::string& url, std::uint32_t resourceVersion,
                                                                    std::int32_t format, TextureCallback ended,
                                                                    TextureCallback progressUpdated) {
  auto request = Subscribed(std::make_shared<TextureRequest>(std::make_shared<TextureLoadArgs>(format)), std::move(ended), std::move(progressUpdated));
  LoadTemporary(request, url, resourceVersion);
  return request;
}
std::shared_ptr<TextureRequest> AssetsService::LoadTemporaryTexture(const std::string& url, std::uint32_t resourceVersion,
                                                                    std::int32_t format, std::int32_t mipCount, bool linear,
                                                                    TextureCallback ended, TextureCallback progressUpdated) {
  auto request = Subscribed(std::make_shared<TextureRequest>(std::make_shared<TextureLoadArgs>(format, mipCount, linear)), std::move(ended), std::move(progressUpdated));
  LoadTemporary(request, url, resourceVersion);
  return request;
}
// Does not look for an open bundle in memory as Load does, so the file is opened anew on each
// call.
std::shared_ptr<BundleRequest> AssetsService::LoadTemporaryBundle(const std::string& url, std::uint32_t resourceVersion,
                                                                  BundleCallback ended, BundleCallback progressUpdated) {
  auto request = Subscribed(std::make_shared<BundleRequest>(), std::move(ended), std::move(progressUpdated));
  LoadTemporary(request, url, resourceVersion);
  return request;
}

}  // namespace Tamrel::Assets
