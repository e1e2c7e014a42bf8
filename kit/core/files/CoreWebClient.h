// Tamrel::Web::CoreWebClient: the kit's HTTP client over the engine's, with one time-out in
// milliseconds used as the connection time-out and as the read-write (no data) time-out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/HttpClient.h"

namespace Tamrel::Web {

class CoreWebClient {
 public:
  static constexpr std::int32_t DefaultTimeout = 60000;

  // A time-out of 0 or less means DefaultTimeout.
  explicit CoreWebClient(std::int32_t timeout = 0);

  const std::int32_t timeout;

  // Streams `url` into the file at `path`. Both callbacks run on the transfer thread:
  // progress with the percentage (0-100), completion once with the response.
  void DownloadFileAsync(const std::string& url, const std::string& path, std::function<void(int)> progressChanged,
                         std::function<void(const ::Engine::Net::HttpResponse&)> completed);
  // Cancels the running download.
  void CancelAsync();
  bool IsBusy() const;
  // The HTTP status of the last response, or 400 when there was no HTTP response.
  std::int32_t StatusCode() const;

 private:
  ::Engine::Net::HttpRequest MakeRequest(const std::string& url);
  void Keep(const ::Engine::Net::HttpResponse& response);

  mutable std::mutex mutex_;
  std::optional<::Engine::Net::HttpResponse> lastResponse_;
  std::shared_ptr<::Engine::Net::HttpTransfer> download_;
  ::Engine::Net::HttpClient client_;  // last: its worker stops before the rest goes
};

}  // namespace Tamrel::Web
