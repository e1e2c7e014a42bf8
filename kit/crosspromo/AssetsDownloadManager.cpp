// Asset requests of cross-promotion ads: one request per remote URL, a priority queue of waiting
// requests and a limit of parallel downloads.
#include "kit/crosspromo/AssetsDownloadManager.h"

#include <algorithm>

#include "engine/async/MainThreadQueue.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::CrossPromo {

// Runs asset downloads for ads, with one shared request per remote URL and a cap on how many run
// at once. QueueAssetDownload joins or creates a request, ProcessNextQueueElement takes a free
// slot and starts one on the main thread, and a finished download gives its slot back and tries
// the next. Pending jobs and callbacks hold this state weakly, so they do nothing once it is gone.
// requestLock must be released before ProcessNextQueueElement is called, as that takes it again.
struct AssetsDownloadManager::State : std::enable_shared_from_this<State> {
  DownloadsLookup lookup;
  mutable std::mutex requestLock;
  // Finished requests stay here with their local path, so a later ad with the same URL gets it
  // without a new download.
  std::map<std::string, std::shared_ptr<AssetRequest>> requests;
  PriorityQueue::SimplePriorityQueue<std::shared_ptr<AssetRequest>> queue;
  std::atomic<std::int32_t> activeDownloads{0};
  std::atomic<std::int32_t> maximumActiveDownloads{3};

  static void CopyPath(AdData& element, bool isContent, const std::string& path) {
    if (isContent) {
      element.SetLocalContentAssetUrl(path);
    } else {
      element.SetLocalHostAssetUrl(path);
    }
  }

  // Starts at most one request per call; QueueAssetDownload and the two finish handlers call it
  // once each.
  void ProcessNextQueueElement() {
    std::shared_ptr<AssetRequest> request;
    {
      // The slot test and the dequeue go together, so parallel finishes can't overrun the limit.
      const std::lock_guard lock(requestLock);
      if (activeDownloads.load() >= maximumActiveDownloads.load() || queue.Count() == 0) return;
      if (!queue.TryDequeue(request)) return;
      ++activeDownloads;
      request->isBeingDownloaded = true;
    }
    // The services are looked up and called on the main thread: a start that follows a finished
    // download runs on the thread that finished it, while the core may be stopping services.
    const std::weak_ptr<State> weak = weak_from_this();
    ::Engine::MainThreadQueue::Dispatch([weak, url = request->remoteUrl] {
      const auto self = weak.lock();
      if (!self) return;
      ITemporaryResourceDownloads* downloads = self->lookup ? self->lookup() : nullptr;
      if (!downloads) return;  // the slot stays taken: without an assets service nothing downloads
      downloads->DownloadTemporaryResource(
          url, 1,
          [weak](const std::string& remoteUrl, const std::string& localPath) {
            if (const auto state = weak.lock()) state->OnSucceeded(remoteUrl, localPath);
          },
          [weak](const std::string& remoteUrl) {
            if (const auto state = weak.lock()) state->OnFailed(remoteUrl);
          });
    });
  }

  void OnSucceeded(const std::string& remoteUrl, const std::string& localPath) {
    Log::InfoFormat("[CP] Received asset {0} {1}", remoteUrl, localPath);
    {
      const std::lock_guard lock(requestLock);
      if (const auto found = requests.find(remoteUrl); found != requests.end()) {
        AssetRequest& request = *found->second;
        request.localUrl = localPath;
        // The path is stored and copied under one lock, so an ad that joins the request is either
        // in this list already or finds localUrl set in QueueAssetDownload.
        for (const auto& element : request.elements) CopyPath(*element, request.isContent, localPath);
      } else {
        Log::WarningFormat("[CP] Could not find matching request for url {0}", remoteUrl);
      }
    }
    // The slot must be free before the next start is tried, which could otherwise find the limit
    // reached and leave the queue standing.
    --activeDownloads;
    ProcessNextQueueElement();
  }

  // A failure frees the slot and lets the queue go on; no local path is set on the waiting ads.
  void OnFailed(const std::string& remoteUrl) {
    --activeDownloads;
    Log::ErrorFormat("[CP] Could not download asset {0}", remoteUrl);
    ProcessNextQueueElement();
  }
};

AssetsDownloadManager::AssetsDownloadManager() : AssetsDownloadManager(DownloadsLookup{}) {}

AssetsDownloadManager::AssetsDownloadManager(DownloadsLookup lookup) : state_(std::make_shared<State>()) {
  state_->lookup = std::move(lookup);
}

void AssetsDownloadManager::QueueAssetDownload(const std::string& remoteUrl, bool isContent, const std::shared_ptr<AdData>& element,
                                               float priority) {
  {
    const std::lock_guard lock(state_->requestLock);
    if (const auto found = state_->requests.find(remoteUrl); found != state_->requests.end()) {
      const auto& request = found->second;
      request->elements.push_back(element);
      if (!request->localUrl.empty()) {
        State::CopyPath(*element, isContent, request->localUrl);
      } else if (!request->isBeingDownloaded) {
        // A file wanted by several ads moves forward.
        float current = 0;
        if (state_->queue.TryGetPriority(request, current)) {
          // With a priority of 2, a second ad brings a waiting file to min(1, 1) = 1 and a third
          // to min(0.5, 1) = 0.5. Taking the smaller value keeps a caller with a larger number
          // from moving the file back.
          state_->queue.UpdatePriority(request, std::min(current * 0.5f, priority * 0.5f));
        }
      }
    } else {
      auto request = std::make_shared<AssetRequest>();
      request->remoteUrl = remoteUrl;
      request->isContent = isContent;
      request->elements.push_back(element);
      // The map copies the pointer before the queue takes the original, so both refer to the same
      // request.
      state_->requests.emplace(remoteUrl, request);
      state_->queue.Enqueue(std::move(request), priority);
    }
  }
  state_->ProcessNextQueueElement();
}

// Looks at waiting requests; one already taken for download gives false.
bool AssetsDownloadManager::IsQueued(const std::string& assetUrl) const {
  const auto waiting = state_->queue.Snapshot();
  return std::any_of(waiting.begin(), waiting.end(), [&assetUrl](const auto& request) { return request->remoteUrl == assetUrl; });
}

// Empties the waiting queue; downloads already started keep their slots until they report.
void AssetsDownloadManager::StopAllDownloads() { state_->queue.Clear(); }

std::int32_t AssetsDownloadManager::MaximumActiveDownloads() const { return state_->maximumActiveDownloads.load(); }

// Running downloads are left alone when the limit drops. A higher limit starts nothing by itself:
// it is used as later calls to ProcessNextQueueElement each start one more.
void AssetsDownloadManager::SetMaximumActiveDownloads(std::int32_t value) { state_->maximumActiveDownloads.store(value); }

std::int32_t AssetsDownloadManager::ActiveDownloads() const { return state_->activeDownloads.load(); }

// Gives no value both for an unknown URL and for a request that is no longer waiting.
std::optional<float> AssetsDownloadManager::WaitingPriority(const std::string& remoteUrl) const {
  const std::lock_guard lock(state_->requestLock);
  const auto found = state_->requests.find(remoteUrl);
  float priority = 0;
  if (found == state_->requests.end() || !state_->queue.TryGetPriority(found->second, priority)) return std::nullopt;
  return priority;
}

}  // namespace Tamrel::CrossPromo
