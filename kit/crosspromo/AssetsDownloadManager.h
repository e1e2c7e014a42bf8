// Downloads the creatives and host pages of cross-promotion ads, a few at a time, each remote
// URL at most once while the app runs; when a file arrives every ad that asked for it gets the
// local path. Owned by the cross-promotion service.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/crosspromo/AdData.h"
#include "kit/crosspromo/priorityqueue/SimplePriorityQueue.h"

namespace Tamrel::CrossPromo {

// One asked-for file. Fields other than the list of ads are guarded by the manager's lock.
class AssetRequest {
 public:
  std::string remoteUrl;
  std::string localUrl;
  bool isContent = false;
  bool isBeingDownloaded = false;
  std::vector<std::shared_ptr<AdData>> elements;
};

// Where the files come from: the assets service's temporary resources. The callbacks receive the
// remote URL (and the local path) and may run on any thread.
class ITemporaryResourceDownloads {
 public:
  virtual ~ITemporaryResourceDownloads() = default;
  virtual void DownloadTemporaryResource(const std::string& url, std::int32_t resourceVersion,
                                         std::function<void(const std::string& remoteUrl, const std::string& localPath)> succeeded,
                                         std::function<void(const std::string& remoteUrl)> failed) = 0;
};

class AssetsDownloadManager {
 public:
  // Finds the downloads provider at the moment of each start; null when there is none.
  using DownloadsLookup = std::function<ITemporaryResourceDownloads*()>;

  AssetsDownloadManager();
  explicit AssetsDownloadManager(DownloadsLookup lookup);
  AssetsDownloadManager(const AssetsDownloadManager&) = delete;
  AssetsDownloadManager& operator=(const AssetsDownloadManager&) = delete;

  // Asks for a file for one ad; the ad queues pass priority 2.
  void QueueAssetDownload(const std::string& remoteUrl, bool isContent, const std::shared_ptr<AdData>& element, float priority);
  // True while a request for this URL waits in the priority queue.
  bool IsQueued(const std::string& assetUrl) const;
  // Drops the waiting requests; running downloads go on.
  void StopAllDownloads();

  std::int32_t MaximumActiveDownloads() const;
  void SetMaximumActiveDownloads(std::int32_t value);
  // Downloads started and not yet finished.
  std::int32_t ActiveDownloads() const;
  // The priority of a waiting request; none when the URL does not wait.
  std::optional<float> WaitingPriority(const std::string& remoteUrl) const;

 private:
  struct State;
  // Callbacks of running downloads hold the state, so they stay safe after the manager is gone.
  std::shared_ptr<State> state_;
};

}  // namespace Tamrel::CrossPromo
