// Tamrel::Assets::AssetDownload: one HTTP download of a URL into a file through the HTTP
// client's temporary-file-and-rename path, classified into the file downloader's status codes,
// with its events raised on the main thread. The response headers stay readable afterwards.
//
// The destination is replaced only by a complete body: a failed, cancelled, stalled or short
// transfer leaves it as it was. Destroying the object cancels the transfer and drops events
// not yet raised.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/async/Event.h"
#include "net/HttpClient.h"

namespace Engine {
class MainThreadQueue;
}

namespace Tamrel::Assets {

class AssetDownload {
 public:
  // A time-out of 0 or less means 60000 ms; it bounds connecting and any silence mid-transfer.
  AssetDownload(std::string url, std::string destinationFile, std::int32_t timeout);
  ~AssetDownload();
  AssetDownload(const AssetDownload&) = delete;
  AssetDownload& operator=(const AssetDownload&) = delete;

  ::Engine::Event<float> ProgressChangedTo;
  ::Engine::Event<> Succeeded;
  ::Engine::Event<> Failed;

  const std::string& Url() const { return url_; }
  const std::string& DestinationFile() const { return destination_; }
  std::int32_t Timeout() const { return timeout_; }
  // Once; a second call does nothing.
  void Start();
  // Ends a running transfer as failed with WebRequestCanceled; before Start it fails at once.
  void Cancel();

  bool IsDone() const;
  std::string Error() const;
  std::int32_t StatusCode() const;  // a FileDownloaderStatusCode; 0 until it ends
  std::optional<std::string> ResponseHeader(std::string_view name) const;

 private:
  void OnComplete(const ::Engine::Net::HttpResponse& response);
  void Finish(bool success, std::string error, std::int32_t code);
  void Post(std::function<void()> work);

  const std::string url_;
  const std::string destination_;
  const std::int32_t timeout_;
  std::shared_ptr<::Engine::MainThreadQueue> queue_;
  mutable std::mutex mutex_;
  bool started_ = false;
  bool done_ = false;
  int lastPercentage_ = -1;
  std::string error_;
  std::int32_t statusCode_ = 0;
  ::Engine::Net::HttpResponse response_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Read by the transfer thread; never written after construction.
  const std::weak_ptr<bool> aliveToken_ = alive_;
  std::shared_ptr<::Engine::Net::HttpTransfer> transfer_;
  ::Engine::Net::HttpClient client_;  // last: its worker stops before the rest goes
};

}  // namespace Tamrel::Assets
