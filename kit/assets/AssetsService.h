// Tamrel::Assets::AssetsService: the kit's core service for content that is not shipped with
// the game or may be replaced later: configured resources with variants and temporary content
// addressed by URL, fetched into the versioned cache in the persistent data folder and loaded
// on request. Started and stopped by the core; everything runs on the main thread.
//
//   auto* assets = Core::GetService<Tamrel::Assets::AssetsService>();
//   assets->AddDefaultVariant("hd");
//   auto request = assets->LoadTexture("logo", [](TextureRequest& r) { use(r.LoadedTexture()); });
//
// Resource and variant names that are not configured raise ArgumentException; download and
// load failures end the request with an error text and a status code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/assets/AssetFileDownloadRequest.h"
#include "kit/assets/AssetsConfigNode.h"
#include "kit/assets/BundleRequest.h"
#include "kit/assets/HeldFiles.h"
#include "kit/assets/TextureRequest.h"
#include "kit/core/services/CoreService.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace Tamrel::Assets {

// Serves two kinds of content: configured resources, addressed by identifier with an optional
// variant, and temporary content, addressed by URL with a version number wherever freshness
// matters. Public calls take strings, while private overloads take Resource and Variant
// references, so an identifier needs resolving only once on the way down. Downloads report through
// callbacks, and loads also return a shared request that the caller may keep. The calls share four
// pieces of state: the configuration node, the default variants, the held cache paths and the list
// of running temporary downloads.
class AssetsService final : public CoreService, public virtual IAssetsService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Assets.AssetsService";
  using Variant = Config::AssetsResourceVariant;
  using Resource = Config::AssetsResource;
  using ProgressCallback = IAssetFileDownloadRequest::ProgressCallback;
  using FileCallback = IAssetFileDownloadRequest::Callback;
  using TextureCallback = std::function<void(TextureRequest&)>;
  using BundleCallback = std::function<void(BundleRequest&)>;

  AssetsService();
  ~AssetsService() override;
  std::string FullTypeName() const override { return std::string(FullName); }

  void AddDefaultVariant(const std::string& variantIdentifier);
  // This is a reference to the live list, not a snapshot. Copy it before calling code that may add
  // a default variant, since growing the vector invalidates iterators and element references.
  const std::vector<std::string>& GetDefaultVariants() const { return defaultVariants_; }

  bool IsDownloadingResource(const std::string& resourceIdentifier);
  bool IsDownloadingResource(const std::string& resourceIdentifier, const std::string& variantIdentifier);
  // The result is a shared pointer and may be empty by its type, so test it before use. Keeping it
  // extends the life of the request object.
  std::shared_ptr<AssetRequest> GetCurrentDownloadRequest(const std::string& resourceIdentifier);
  std::shared_ptr<AssetRequest> GetCurrentDownloadRequest(const std::string& resourceIdentifier, const std::string& variantIdentifier);
  void CancelDownload(const std::string& resourceIdentifier);
  void CancelDownload(const std::string& resourceIdentifier, const std::string& variantIdentifier);
  bool IsResourceUpToDate(const std::string& resourceIdentifier);
  bool IsResourceUpToDate(const std::string& resourceIdentifier, const std::string& variantIdentifier);
  // Bundles have no check of their own: the answer for an identifier is the same as for any other
  // resource, and a change to IsResourceUpToDate changes this one too.
  bool IsBundleUpToDate(const std::string& resourceIdentifier) { return IsResourceUpToDate(resourceIdentifier); }
  bool IsBundleUpToDate(const std::string& resourceIdentifier, const std::string& variantIdentifier) {
    return IsResourceUpToDate(resourceIdentifier, variantIdentifier);
  }
  // A plain string has no separate state for "nothing cached", unlike the optional that
  // GetCachedTemporaryResourcePath returns.
  std::string GetCachedResourcePath(const std::string& resourceIdentifier);
  std::string GetCachedResourcePath(const std::string& resourceIdentifier, const std::string& variantIdentifier);
  void DeleteCachedResource(const std::string& resourceIdentifier);
  void DeleteCachedResource(const std::string& resourceIdentifier, const std::string& variantIdentifier);
  // A pure alias, so deleting a bundle and deleting a resource with the same identifier remove the
  // same thing.
  void DeleteCachedBundle(const std::string& resourceIdentifier) { DeleteCachedResource(resourceIdentifier); }
  void DeleteCachedBundle(const std::string& resourceIdentifier, const std::string& variantIdentifier) {
    DeleteCachedResource(resourceIdentifier, variantIdentifier);
  }

  // Progress comes first here, whereas the load calls take the end callback first. Callbacks are
  // optional, so code that invokes them has to allow for empty ones.
  void DownloadResource(const std::string& resourceIdentifier, ProgressCallback progressChangedTo = {}, FileCallback succeeded = {},
                        FileCallback failed = {});
  void DownloadResource(const std::string& resourceIdentifier, const std::string& variantIdentifier, ProgressCallback progressChangedTo = {},
                        FileCallback succeeded = {}, FileCallback failed = {});
  void DownloadBundle(const std::string& resourceIdentifier, ProgressCallback progressChangedTo = {}, FileCallback succeeded = {},
                      FileCallback failed = {}) {
    // The callbacks arrived by value, so they can be moved on without another copy. Keep succeeded
    // before failed: both have the same type, and swapping them would still compile.
    DownloadResource(resourceIdentifier, std::move(progressChangedTo), std::move(succeeded), std::move(failed));
  }
  void DownloadBundle(const std::string& resourceIdentifier, const std::string& variantIdentifier, ProgressCallback progressChangedTo = {},
                      FileCallback succeeded = {}, FileCallback failed = {}) {
    // Passing the variant as the second argument is what selects the longer overload; without it
    // the call would go to the form that has no variant.
    DownloadResource(resourceIdentifier, variantIdentifier, std::move(progressChangedTo), std::move(succeeded), std::move(failed));
  }

  // Both callbacks have the same type, so the compiler can't catch a swapped pair: the first is
  // for the end, the second for progress. A bare {} as second argument is ambiguous, because it
  // fits both a string and a callback; leave the argument out or name the type.
  std::shared_ptr<TextureRequest> LoadTexture(const std::string& resourceIdentifier, TextureCallback ended = {},
                                              TextureCallback progressUpdated = {});
  std::shared_ptr<TextureRequest> LoadTexture(const std::string& resourceIdentifier, const std::string& variantIdentifier,
                                              TextureCallback ended = {}, TextureCallback progressUpdated = {});
  std::shared_ptr<BundleRequest> LoadBundle(const std::string& resourceIdentifier, BundleCallback ended = {},
                                            BundleCallback progressUpdated = {});
  std::shared_ptr<BundleRequest> LoadBundle(const std::string& resourceIdentifier, const std::string& variantIdentifier,
                                            BundleCallback ended = {}, BundleCallback progressUpdated = {});

  // Unlike DownloadResource this has no default arguments, so callers pass all three callbacks,
  // even when some are empty. It returns nothing, so the caller gets no handle on the running
  // download.
  void DownloadTemporaryResource(const std::string& url, std::uint32_t resourceVersion, ProgressCallback progressChangedTo,
                                 FileCallback succeeded, FileCallback failed);
  bool IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion);
  // No version is needed: AssetsUtility derives the temporary path from the URL alone, and the
  // version is kept in the meta record, so one URL has one cache entry whatever its version.
  void DeleteTemporaryResource(const std::string& url);
  // An empty optional means that there is no path to give, so check it before use.
  std::optional<std::string> GetCachedTemporaryResourcePath(const std::string& url);
  std::shared_ptr<TextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t resourceVersion, TextureCallback ended = {},
                                                       TextureCallback progressUpdated = {});
  // The type of the third argument picks the overload. With version 3, a call (url, 3, 4) lands
  // here with format 4, while (url, 3, callback) takes the overload above.
  std::shared_ptr<TextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t resourceVersion, std::int32_t format,
                                                       TextureCallback ended = {}, TextureCallback progressUpdated = {});
  // mipCount and linear have no defaults and must be given together; an integer as fourth argument
  // without the flag matches no overload.
  std::shared_ptr<TextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t resourceVersion, std::int32_t format,
                                                       std::int32_t mipCount, bool linear, TextureCallback ended = {},
                                                       TextureCallback progressUpdated = {});
  std::shared_ptr<BundleRequest> LoadTemporaryBundle(const std::string& url, std::uint32_t resourceVersion, BundleCallback ended = {},
                                                     BundleCallback progressUpdated = {});

  // The configured resource and variant lookups (ArgumentException when missing).
  Resource& GetResource(const std::string& resourceIdentifier);
  Variant& GetVariant(Resource& resource);
  Variant& GetVariant(Resource& resource, const std::string& variantIdentifier);
  // `variants`, or the default variant alone for a resource without variants.
  std::vector<Variant*> GetVariants(Resource& resource);
  // The cache paths that running requests hold; the clean-up skips them.
  const std::shared_ptr<HeldFiles>& Held() const { return held_; }

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  std::shared_ptr<Variant> Share(Variant& variant) const;
  const Config::AssetsServerConfig& ServerOf(const Variant& variant) const;
  bool IsShippedCopyUsable(const Variant& variant) const;
  // Being const, this check can't call the non-const MoveFromOlderLayout. A caller that wants an
  // older copy to count has to try the move first.
  bool IsUpToDate(const Resource& resource, const Variant& variant) const;
  // Moves a copy of the older cache layout to the variant's path; true when it did.
  bool MoveFromOlderLayout(const Resource& resource, const Variant& variant);
  void CancelDownload(Variant& variant);
  void CancelAllDownloads();
  // The start-up clean-up; how many cached files it removed.
  int CleanCache();
  // Takes the base request type, so textures and bundles can share one path. The virtual
  // SetProgress and Finish then reach the concrete request, which raises its own typed events.
  void Load(const std::shared_ptr<AssetRequest>& request, Resource& resource, Variant& variant);
  void DownloadResource(Resource& resource, Variant& variant, ProgressCallback progressChangedTo, FileCallback succeeded,
                        FileCallback failed);
  // Shares its name with the public string overloads. Overloads are chosen before access is
  // checked, so outside code that passes a Resource and a Variant gets an access error, not a
  // fallback.
  void DeleteCachedResource(const Resource& resource, const Variant& variant);
  void LoadTemporary(const std::shared_ptr<AssetRequest>& request, const std::string& url, std::uint32_t resourceVersion);
  // Keeps a started temporary download until it ends.
  void Track(const std::shared_ptr<AssetFileDownloadRequest>& request);
  // The raw pointer carries no ownership. Dropping the list entry may release the last owner, so
  // don't use the request afterwards unless another shared pointer is held.
  void Untrack(const IAssetFileDownloadRequest* request);
  Config::AssetsConfigNode& Node();

  // Starts out null, as a default shared pointer does, so nothing may dereference it before it has
  // been assigned.
  std::shared_ptr<Config::AssetsConfigNode> configNode_;
  std::vector<std::string> defaultVariants_;
  // Created together with the service, so Held() has an object to return from the start. Shared
  // ownership lets a request that copies the pointer keep the set alive independently of the
  // service.
  std::shared_ptr<HeldFiles> held_ = std::make_shared<HeldFiles>();
  // Owning entries: DownloadTemporaryResource hands no request back to its caller, so this list is
  // what keeps such a download alive while it runs.
  std::vector<std::shared_ptr<AssetFileDownloadRequest>> temporaryDownloads_;
};

}  // namespace Tamrel::Assets
