// Tamrel::Web::FileDownloadRequest: streams a URL into a file on a worker thread, times out a
// transfer that reports no progress for longer than its time-out, classifies the outcome into
// a FileDownloaderStatusCode and raises its events, on the main thread when asked to.
//
//   FileDownloadRequest request(url, "ads/banner.png", TargetDirectory::PersistentDataPath);
//   request.Succeded += [] { ... };
//   request.StartDownload();
//
// A request is used once. Subscribe before StartDownload. Destroying it cancels the transfer
// and drops events that have not been raised yet. The destination is replaced only by a
// complete file: a download that fails, times out or is cancelled leaves it as it was.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/async/Event.h"
#include "kit/core/files/CoreWebClient.h"
#include "kit/core/files/FileDownloaderStatusCode.h"
#include "kit/core/files/FileUtility.h"

namespace Tamrel::Web {

class FileDownloadRequest {
 public:
  // Initial value of DispatchEventsInMainThread for new requests (set on the main thread).
  static inline bool DispatchEventsToMainThreadByDefault = false;

  FileDownloadRequest(std::string fileUrl, std::string destinationPath);
  FileDownloadRequest(std::string fileUrl, std::string destinationPath, Utility::TargetDirectory targetDirectory);
  // The destination is the URL's file name in that folder.
  FileDownloadRequest(std::string fileUrl, Utility::TargetDirectory targetDirectory);
  FileDownloadRequest(std::string fileUrl, std::string destinationPath, std::int32_t timeout);
  FileDownloadRequest(std::string fileUrl, std::string destinationPath, Utility::TargetDirectory targetDirectory, std::int32_t timeout);
  FileDownloadRequest(std::string fileUrl, Utility::TargetDirectory targetDirectory, std::int32_t timeout);
  ~FileDownloadRequest();
  FileDownloadRequest(const FileDownloadRequest&) = delete;
  FileDownloadRequest& operator=(const FileDownloadRequest&) = delete;

  const std::string fileUrl;
  const std::string destinationPath;

  ::Engine::Event<float> DownloadProgressChangedTo;
  ::Engine::Event<> DownloadProgressChanged;
  ::Engine::Event<> Succeded;
  ::Engine::Event<> Failed;
  ::Engine::Event<> Executed;

  float DownloadProgress() const;
  bool OverwriteIfExists() const;
  void SetOverwriteIfExists(bool overwrite);
  bool Completed() const;
  std::string Error() const;
  std::int32_t StatusCode() const;
  bool DispatchEventsInMainThread() const;
  void SetDispatchEventsInMainThread(bool dispatch);
  std::int32_t Timeout() const { return request.timeout; }

  void StartDownload();
  void CancelDownload();

 private:
  // A resolved destination: the path, and why it can't be used (empty when it can).
  struct Destination {
    std::string path;
    std::string refusal;
  };
  FileDownloadRequest(std::string fileUrl, Destination destination, std::int32_t timeout);
  static Destination Resolve(const std::string& path, Utility::TargetDirectory directory);
  // The file named by the URL's last path segment, in `directory`.
  static Destination FromUrl(const std::string& url, Utility::TargetDirectory directory);
  void Transfer(const std::stop_token& stop);
  void OnProgress(int percentage);
  void OnCompleted(const ::Engine::Net::HttpResponse& response);
  void FailRequest(const std::string& error, std::int32_t code);
  void Succeed();
  bool TryFinish();
  void Raise(::Engine::Event<>& event);
  void Raise(::Engine::Event<float>& event, float value);

  const std::string refusal_;  // why the destination can't be used; empty when it can
  mutable std::mutex mutex_;
  float downloadProgress_ = 0.0f;
  bool overwriteIfExists_ = false;
  bool completed_ = false;
  bool finished_ = false;
  bool started_ = false;
  std::string error_;
  std::int32_t statusCode_ = 0;
  std::atomic<bool> dispatchEventsInMainThread_;
  std::atomic<int> stallCounter_{0};
  std::atomic<bool> cancelRequested_{false};
  std::atomic<bool> ignoreCompletion_{false};
  std::atomic<bool> muted_{false};
  std::atomic<bool> transferEnded_{false};
  std::condition_variable_any wake_;
  std::mutex wakeMutex_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  CoreWebClient request;
  std::jthread watchdog_;  // last: stops first
};

}  // namespace Tamrel::Web
