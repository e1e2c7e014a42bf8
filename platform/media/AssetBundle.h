// Asset bundles: zip archives of named entries, opened through libzip, read by entry name and
// extracted into a folder without letting an entry name leave it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/runtime/Runtime.h"
#include "media/MediaResult.h"
#include "media/Texture.h"

namespace Engine::Media {

struct ExtractReport {
  std::vector<std::string> written;  // entry names written below the folder
  std::vector<std::string> refused;  // entry names that would have left the folder
  std::string error;                 // the first read or write failure, if any
  bool ok() const { return refused.empty() && error.empty(); }
};

// An opened archive. Opening checks the archive's directory and every entry's checksum, so a
// truncated or corrupt archive never opens. Safe to read from several threads.
class AssetBundle {
 public:
  struct Archive;
  AssetBundle(std::unique_ptr<Archive> archive, std::string name, std::filesystem::path path);
  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

  // `progress` (if given) hears 0..1 as the entries are checked, on the calling thread.
  static LoadResult<AssetBundle> Open(const std::filesystem::path& file,
                                      const std::function<void(float)>& progress = {});
  static LoadResult<AssetBundle> FromBytes(std::vector<std::uint8_t> bytes, std::string name);

  // The file's stem ("starter" for starter.zip), or the name given to FromBytes.
  const std::string& name() const { return name_; }
  const std::filesystem::path& path() const { return path_; }
  // Entry names of files (not folders), in archive order.
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(std::string_view entry) const;
  // An entry's bytes; an error for a missing entry, a failed read or a size above `limit`.
  LoadResult<std::vector<std::uint8_t>> Read(std::string_view entry, std::uint64_t limit = kMaxEntryBytes) const;
  LoadResult<Texture> LoadTexture(std::string_view entry) const;
  // Writes the file entries below `folder` (made when missing). Entries whose names are
  // absolute, hold "..", a backslash or a drive letter are refused and not written.
  ExtractReport ExtractTo(const std::filesystem::path& folder) const;

  // True for a relative name of plain segments that stays below the folder it is joined to.
  static bool IsSafeEntryName(std::string_view entry);
  static constexpr std::uint64_t kMaxEntryBytes = 512ull * 1024ull * 1024ull;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<Archive> archive_;
  std::string name_;
  std::filesystem::path path_;
};

// The bundles the runtime has loaded, by name. Main thread only.
class AssetBundleRegistry : public RuntimeSubsystem {
 public:
  explicit AssetBundleRegistry(Runtime&) {}
  // False (and nothing changes) when a bundle of that name or file is loaded already.
  bool Add(std::shared_ptr<AssetBundle> bundle);
  std::shared_ptr<AssetBundle> Find(std::string_view name) const;
  bool IsLoaded(const std::filesystem::path& file) const;
  // Forgets the bundle; the object lives on while others hold it.
  void Unload(const std::shared_ptr<AssetBundle>& bundle);
  const std::vector<std::shared_ptr<AssetBundle>>& All() const { return bundles_; }

 private:
  std::vector<std::shared_ptr<AssetBundle>> bundles_;
};

// Loading a bundle file in the background. Start it on the main thread of a running runtime;
// the finished bundle joins the runtime's AssetBundleRegistry in the frame that ends the load,
// and isDone() turns true there. Destroying the operation waits for its worker.
class AssetBundleLoad {
 public:
  static std::shared_ptr<AssetBundleLoad> Start(const std::filesystem::path& file);
  ~AssetBundleLoad();
  AssetBundleLoad(const AssetBundleLoad&) = delete;
  AssetBundleLoad& operator=(const AssetBundleLoad&) = delete;

  bool isDone() const;
  float progress() const;
  // The bundle, or none with an error text; valid once done.
  std::shared_ptr<AssetBundle> bundle() const;
  std::string error() const;

  struct State;
  // Made only by Start.
  class Key {
    friend class AssetBundleLoad;
    Key() = default;
  };
  explicit AssetBundleLoad(Key) {}

 private:
  std::shared_ptr<State> state_;
  std::jthread worker_;
};

}  // namespace Engine::Media
