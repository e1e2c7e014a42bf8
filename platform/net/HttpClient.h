// Engine::Net::HttpClient: asynchronous HTTP GET and POST over one worker thread per client,
// with redirects on request, streaming of a response into a file, progress and time-outs.
//
//   Engine::Net::HttpClient client;
//   HttpResponse r = co_await client.Get("http://127.0.0.1:8080/queue");   // main thread
//   auto transfer = client.Send(request);   // a handle: Completion(), Cancel(), IsBusy()
//
// Completion tasks resume their awaiters on the main thread. Callbacks set on the request
// (onProgress, onComplete) run on the worker thread. Only http and https URLs are followed.
// Every body is capped (HttpRequest::maxBodyBytes), so a server can't make a transfer grow
// without bound; a body streamed into a file replaces the file only once it arrived whole.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/Task.h"

namespace Engine::Net {

enum class HttpMethod { Get, Post };

// Why a transfer ended without a complete answer.
enum class TransferError {
  None,
  Canceled,       // Cancel() or the client's destruction
  TimedOut,       // connect time-out, or no data for longer than the stall time-out
  ConnectFailed,  // the host could not be reached
  WriteFailed,    // the destination file could not be written
  DiskFull,       // the destination file system is full
  TooLarge,       // the body is larger than the request's limit
  BadRequest,     // the URL or the request could not be used
  Failed,         // any other transfer failure
};

struct HttpHeader {
  std::string name;
  std::string value;
};

struct TransferProgress {
  std::int64_t bytesReceived = 0;
  std::int64_t bytesTotal = -1;  // -1 while the length is unknown
  // 0 to 100; 0 while the length is unknown.
  int Percentage() const;
};

struct HttpResponse {
  long statusCode = 0;  // 0: no HTTP answer arrived
  std::vector<HttpHeader> headers;  // of the last answer (after redirects)
  std::string body;                 // empty when the body went to the destination file
  std::string effectiveUrl;
  std::int64_t bytesReceived = 0;
  TransferError error = TransferError::None;
  std::string errorMessage;

  bool HasHttpResponse() const { return statusCode > 0; }
  // A 2xx answer that arrived in full.
  bool IsSuccess() const { return error == TransferError::None && statusCode >= 200 && statusCode < 300; }
  // The first header of that name, compared without regard to case.
  std::optional<std::string> Header(std::string_view name) const;
};

struct HttpRequest {
  // Body limits when maxBodyBytes is not set: a body kept in memory, and one written to a file.
  static constexpr std::int64_t DefaultMaxBodyBytes = 64LL << 20;
  static constexpr std::int64_t DefaultMaxFileBytes = 1LL << 30;

  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;  // sent with Post
  bool followRedirects = true;
  long maxRedirects = 10;
  std::chrono::milliseconds connectTimeout{0};  // 0: the library's default
  // Ends the transfer as TimedOut when nothing arrives for this long; 0: never.
  std::chrono::milliseconds stallTimeout{0};
  // When set, the body of a 2xx answer is streamed into a temporary file beside this one, which
  // replaces it once the body is complete. A failed, cancelled or timed-out transfer and an error
  // answer remove the temporary file and leave an existing file alone. A destination that is no
  // regular file (a device) is written in place.
  std::string destinationFile;
  // Ends the transfer as TooLarge once the body would pass this many bytes. Unset: the default
  // for where the body goes; an error answer's body kept in memory never passes
  // DefaultMaxBodyBytes.
  std::optional<std::int64_t> maxBodyBytes;
  // Worker thread: after every received chunk.
  std::function<void(const TransferProgress&)> onProgress;
  // Worker thread: once, when the transfer has ended, before the completion task completes.
  std::function<void(const HttpResponse&)> onComplete;
};

// One running transfer.
class HttpTransfer {
 public:
  struct State;
  explicit HttpTransfer(std::shared_ptr<State> state) : state_(std::move(state)) {}

  Task<HttpResponse> Completion() const;
  // Ends the transfer as Canceled if it is still running. Any thread.
  void Cancel();
  // True until the transfer has ended and onComplete has returned. Any thread.
  bool IsBusy() const;

 private:
  std::shared_ptr<State> state_;
};

class HttpClient {
 public:
  HttpClient();
  // Cancels what is still running and joins the worker thread.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  std::shared_ptr<HttpTransfer> Send(HttpRequest request);
  Task<HttpResponse> Get(std::string url, std::vector<HttpHeader> headers = {}, bool followRedirects = true);
  Task<HttpResponse> Post(std::string url, std::string body, std::vector<HttpHeader> headers = {},
                          bool followRedirects = true);
  void CancelAll();

 private:
  class Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace Engine::Net
