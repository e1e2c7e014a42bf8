// The HTTP client's worker: one libcurl multi handle driven by one thread per client.
#include "net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/log/Debug.h"
#include "net/DownloadFile.h"

namespace Engine::Net {
namespace {

using Clock = std::chrono::steady_clock;
// How often the worker looks at cancellations and stalls while nothing else wakes it.
constexpr int kPollMilliseconds = 20;
// Only a fallback: Add and the destructor wake the poll, so an idle worker doesn't wait this out.
constexpr int kIdlePollMilliseconds = 60'000;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
// libcurl wants the easy handles removed before their multi handle is cleaned up; End does that on
// the worker thread, which is joined before multi_ goes.
struct MultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl's global setup runs once per process, however many clients are made; call_once makes
// clients created at the same moment wait for it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Sizes are compared first because std::equal reads as many characters of b as a has. The casts
// keep bytes above 127 from reaching tolower as negative values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Line ends are cut only from the back, where libcurl leaves them on each header line it hands
// over.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// A line break inside a header would end it early and begin another one, so Start refuses such
// requests.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

TransferError WriteErrorKind(int error) {
  return error == ENOSPC || error == EDQUOT ? TransferError::DiskFull : TransferError::WriteFailed;
}

}  // namespace

// An unknown total (zero or negative) gives 0. Division rounds down: 1 of 3 bytes is 33.
int TransferProgress::Percentage() const {
  if (bytesTotal <= 0) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(bytesReceived * 100 / bytesTotal, 0, 100));
}

// The first match wins; repeated headers, such as several cookies, have to be read from the
// headers list.
std::optional<std::string> HttpResponse::Header(std::string_view name) const {
  for (const auto& header : headers)
    if (EqualsIgnoringCase(header.name, name)) return header.value;
  return std::nullopt;
}

// What the caller's HttpTransfer and the worker share. libcurl holds raw pointers into it while
// the transfer runs, so it lives behind a shared_ptr and must not move.
struct HttpTransfer::State {
  // The file takes its name from the request member, as r has been moved from by then; this needs
  // request declared before file.
  explicit State(HttpRequest r) : request(std::move(r)), file(request.destinationFile) {
    const bool toFile = !request.destinationFile.empty();
    fileLimit = request.maxBodyBytes.value_or(toFile ? HttpRequest::DefaultMaxFileBytes : HttpRequest::DefaultMaxBodyBytes);
    // With a destination file, an error answer is still kept in memory, so it gets the smaller of
    // the two limits even when the file's limit is large.
    memoryLimit = toFile ? std::min(fileLimit, HttpRequest::DefaultMaxBodyBytes) : fileLimit;
  }

  HttpRequest request;
  TaskCompletionSource<HttpResponse> completion;
  // Set from any thread, read by the worker, which alone ends transfers.
  std::atomic<bool> cancelRequested{false};
  std::atomic<bool> busy{true};

  // Worker thread only.
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::unique_ptr<curl_slist, ListDeleter> headerList;
  HttpResponse response;
  DownloadFile file;
  std::int64_t fileLimit = 0;    // bytes a body streamed into the file may have
  std::int64_t memoryLimit = 0;  // bytes a body kept in memory may have
  std::optional<std::int64_t> passedLimit;  // the limit the body passed, if it did
  int writeError = 0;            // errno of a failed file write
  bool callbackFailed = false; // onProgress threw
  // Refreshed by received headers and body data only, so time spent connecting or sending counts
  // towards the stall timeout.
  Clock::time_point lastActivity = Clock::now();
  std::array<char, CURL_ERROR_SIZE> errorBuffer{};
};

Task<HttpResponse> HttpTransfer::Completion() const { return state_->completion.GetTask(); }
// Only raises the flag: the worker ends the transfer at its next look, and the task then completes
// with Canceled unless the transfer finished first.
void HttpTransfer::Cancel() { state_->cancelRequested = true; }
bool HttpTransfer::IsBusy() const { return state_->busy; }

class HttpClient::Worker {
 public:
  // The thread starts last, when the members it uses exist; a failed curl_multi_init throws before
  // there is a thread to join.
  Worker() : multi_(curl_multi_init()) {
    if (!multi_) throw std::runtime_error("HttpClient: the transfer engine could not be created");
    thread_ = std::thread([this] { Run(); });
  }
  // Blocks until Run has ended the remaining transfers and their callbacks have returned. It must
  // not run on the worker thread, for example from onComplete, since a thread can't join itself.
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_.get());
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Add(std::shared_ptr<HttpTransfer::State> state) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(state));
    }
    curl_multi_wakeup(multi_.get());
  }

  // No wakeup is needed: with transfers active the worker polls every 20 ms, and Start checks the
  // flag of queued ones.
  void CancelAll() {
    std::lock_guard lock(mutex_);
    for (auto& s : pending_) s->cancelRequested = true;
    for (auto& s : active_) s->cancelRequested = true;
  }

 private:
  using StatePtr = std::shared_ptr<HttpTransfer::State>;

  // Receives one piece of the body at a time on the worker thread. Returning anything but the
  // given length makes libcurl fail with CURLE_WRITE_ERROR, and Finish reads passedLimit and
  // writeError to tell why.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<HttpTransfer::State*>(user);
    const size_t length = size * count;
    s.lastActivity = Clock::now();
    long status = 0;
    curl_easy_getinfo(s.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // Only a 2xx body goes to the file. The text of a 404 stays in memory for the caller and
    // leaves the destination alone.
    const bool toFile = !s.request.destinationFile.empty() && status >= 200 && status < 300;
    const std::int64_t limit = toFile ? s.fileLimit : s.memoryLimit;
    // A piece that would cross the limit is refused whole: with a limit of 100 and 90 received, 10
    // more bytes pass and 20 end the transfer.
    if (s.response.bytesReceived + static_cast<std::int64_t>(length) > limit) {
      s.passedLimit = limit;
      return 0;  // ends the transfer with a write error
    }
    if (toFile) {
      // Opened at the first piece, so a transfer that fails before any body creates no temporary
      // file.
      if (!s.file.IsOpen()) s.writeError = s.file.Open();
      if (s.writeError == 0 && length > 0) s.writeError = s.file.Write(data, length);
      if (s.writeError != 0) return 0;  // ends the transfer with a write error
    } else {
      s.response.body.append(data, length);
    }
    s.response.bytesReceived += static_cast<std::int64_t>(length);
    if (s.request.onProgress && length > 0) {
      // libcurl reports -1 when the server announced no length, and Percentage then gives 0.
      curl_off_t total = -1;
      curl_easy_getinfo(s.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
      // An exception must not unwind through libcurl's C code, so it becomes a flag and a write
      // error here.
      try {
        s.request.onProgress(TransferProgress{s.response.bytesReceived, static_cast<std::int64_t>(total)});
      } catch (const std::exception& error) {
        Debug::LogException(error);
        s.callbackFailed = true;
        return 0;
      }
    }
    return length;
  }

  // libcurl calls this once for each header line, status lines and the closing blank line
  // included; the blank one matches neither branch.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<HttpTransfer::State*>(user);
    const size_t length = size * count;
    s.lastActivity = Clock::now();
    const std::string_view line = Trim(std::string_view(data, length));
    // After a 302 that leads to a 200, only the headers of the 200 remain.
    if (line.starts_with("HTTP/")) {
      s.response.headers.clear();  // a new answer (after a redirect or a 100 Continue)
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      // Only the first colon separates: "Host: a:80" gives the value "a:80".
      s.response.headers.push_back({std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1)))});
    }
    return length;
  }

  // One round starts new transfers, lets libcurl work, finishes what is done, then ends cancelled
  // and stalled ones, and sleeps. Callbacks run in between on this thread, so a slow one holds up
  // the client's other transfers.
  void Run() {
    for (;;) {
      std::vector<StatePtr> fresh;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        // Taken out under the lock but started outside it, because Start may call End, which locks
        // the same mutex.
        fresh.swap(pending_);
      }
      for (auto& s : fresh) Start(s);

      int running = 0;
      curl_multi_perform(multi_.get(), &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The result is passed by value since the message is no longer valid once End removes the
        // handle.
        if (StatePtr s = Find(message->easy_handle)) Finish(s, message->data.result);
      }
      // Comes after the finished ones, so a transfer that completed in this round keeps its own
      // result even if it was cancelled meanwhile.
      CheckCancelsAndStalls();
      // An Add between this check and the poll is not lost: its wakeup makes the next poll return
      // at once.
      bool idle = false;
      {
        std::lock_guard lock(mutex_);
        idle = active_.empty() && pending_.empty();
      }
      // Busy, it looks at cancels and stalls every few milliseconds; idle, it sleeps until a
      // transfer comes or the client goes (both wake it).
      curl_multi_poll(multi_.get(), nullptr, 0, idle ? kIdlePollMilliseconds : kPollMilliseconds, nullptr);
    }
    // Shutting down: whatever is left ends as cancelled.
    std::vector<StatePtr> left;
    {
      std::lock_guard lock(mutex_);
      // A copy, because End erases from active_ while the loop below runs.
      left = active_;
      left.insert(left.end(), pending_.begin(), pending_.end());
      pending_.clear();
    }
    for (auto& s : left) End(s, TransferError::Canceled, "Transfer canceled.");
  }

  // Returns a shared_ptr so that the state outlives its removal from active_ in End.
  StatePtr Find(CURL* easy) {
    std::lock_guard lock(mutex_);
    for (auto& s : active_)
      if (s->easy.get() == easy) return s;
    return nullptr;
  }

  // Checks the request, sets up its handle and hands it to libcurl. Each failure goes through End,
  // so the caller's task completes in these cases too.
  void Start(const StatePtr& s) {
    const HttpRequest& r = s->request;
    bool headersOk = true;
    for (const auto& h : r.headers) headersOk = headersOk && !HasLineBreak(h.name) && !HasLineBreak(h.value) && !h.name.empty();
    if (r.url.empty() || HasLineBreak(r.url) || !headersOk) {
      End(s, TransferError::BadRequest, "Invalid request.");
      return;
    }
    if (s->cancelRequested) {
      End(s, TransferError::Canceled, "Transfer canceled.");
      return;
    }
    s->easy.reset(curl_easy_init());
    CURL* easy = s->easy.get();
    if (!easy) {
      End(s, TransferError::Failed, "The transfer could not be created.");
      return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    // Keeps libcurl from using signals for its timeouts, which don't suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, r.maxRedirects);
    // Zero leaves libcurl's own connect timeout in force.
    if (r.connectTimeout.count() > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count()));
    // Refuses an announced length above the limit before any of the body arrives.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s->fileLimit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, s.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Worker::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, s.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, s->errorBuffer.data());
    for (const auto& h : r.headers) {
      const std::string line = h.name + ": " + h.value;
      // Appending to a non-empty list returns the same head, so the owner lets go first; a plain
      // reset would free the list it was just given. On failure the old list stays owned.
      curl_slist* grown = curl_slist_append(s->headerList.get(), line.c_str());
      if (grown) {
        (void)s->headerList.release();
        s->headerList.reset(grown);
      }
    }
    if (s->headerList) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, s->headerList.get());
    if (r.method == HttpMethod::Post) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // libcurl doesn't copy the body; it reads from the request, which the state keeps until the
      // end.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    // Restarts the stall clock, so time spent waiting in the queue doesn't count.
    s->lastActivity = Clock::now();
    if (curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
      End(s, TransferError::Failed, "The transfer could not be started.");
      return;
    }
    std::lock_guard lock(mutex_);
    active_.push_back(s);
  }

  // Collects under the lock and ends afterwards, since End locks the mutex and changes active_.
  void CheckCancelsAndStalls() {
    std::vector<StatePtr> canceled;
    std::vector<StatePtr> stalled;
    {
      std::lock_guard lock(mutex_);
      const auto now = Clock::now();
      for (auto& s : active_) {
        // A timeout of zero turns the stall check off; a transfer both cancelled and stalled ends
        // as cancelled.
        const auto stall = s->request.stallTimeout;
        if (s->cancelRequested) {
          canceled.push_back(s);
        } else if (stall.count() > 0 && now - s->lastActivity > stall) {
          stalled.push_back(s);
        }
      }
    }
    for (auto& s : canceled) End(s, TransferError::Canceled, "Transfer canceled.");
    for (auto& s : stalled) End(s, TransferError::TimedOut, "No data received for " + std::to_string(s->request.stallTimeout.count()) + " ms.");
  }

  // Turns libcurl's result into a TransferError and a text, preferring the detailed message in
  // errorBuffer to the general one for the code.
  void Finish(const StatePtr& s, CURLcode code) {
    TransferError error = TransferError::None;
    std::string message;
    if (code != CURLE_OK) {
      message = s->errorBuffer[0] != '\0' ? std::string(s->errorBuffer.data()) : std::string(curl_easy_strerror(code));
    }
    switch (code) {
      case CURLE_OK:
        break;
      case CURLE_OPERATION_TIMEDOUT:
        error = TransferError::TimedOut;
        break;
      case CURLE_COULDNT_CONNECT:
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        error = TransferError::ConnectFailed;
        break;
      case CURLE_UNSUPPORTED_PROTOCOL:
      case CURLE_URL_MALFORMAT:
        error = TransferError::BadRequest;
        break;
      // Here libcurl itself refused the size, by the limit set in Start; OnBody's refusals arrive
      // as write errors below.
      case CURLE_FILESIZE_EXCEEDED:
        error = TransferError::TooLarge;
        message = "The response body is larger than the limit of " + std::to_string(s->fileLimit) + " bytes.";
        break;
      case CURLE_WRITE_ERROR:
        if (s->passedLimit) {
          error = TransferError::TooLarge;
          message = "The response body is larger than the limit of " + std::to_string(*s->passedLimit) + " bytes.";
        } else if (s->writeError != 0) {
          error = WriteErrorKind(s->writeError);
          message = std::strerror(s->writeError);
        } else {
          // Neither limit nor file was the cause, as when onProgress threw; End then puts in the
          // callback's message.
          error = TransferError::Failed;
        }
        break;
      default:
        error = TransferError::Failed;
        break;
    }
    End(s, error, std::move(message));
  }

  // Completes the transfer: the handle leaves the multi handle, a complete file replaces the
  // destination (an incomplete one is removed), the callbacks run and the task completes.
  void End(const StatePtr& s, TransferError error, std::string message) {
    if (s->easy) {
      curl_multi_remove_handle(multi_.get(), s->easy.get());
      // Stays 0 when no answer arrived, which also keeps toFile false below.
      long status = 0;
      curl_easy_getinfo(s->easy.get(), CURLINFO_RESPONSE_CODE, &status);
      s->response.statusCode = status;
      char* url = nullptr;
      curl_easy_getinfo(s->easy.get(), CURLINFO_EFFECTIVE_URL, &url);
      // Copied, as the text belongs to the handle and goes with it.
      if (url) s->response.effectiveUrl = url;
    }
    if (s->callbackFailed && error == TransferError::Failed) message = "The progress callback failed.";
    const bool toFile = !s->request.destinationFile.empty() && s->response.statusCode >= 200 && s->response.statusCode < 300;
    if (error == TransferError::None && toFile) {
      // An empty body still makes an (empty) file.
      int e = s->file.IsOpen() ? 0 : s->file.Open();
      // A failed commit turns a finished download into an error, so success is reported only once
      // the file is in place.
      if (e == 0) e = s->file.Commit();
      if (e != 0) {
        error = WriteErrorKind(e);
        message = std::strerror(e);
      }
    }
    // Does nothing after a commit; otherwise it removes a partial file.
    s->file.Discard();
    s->response.error = error;
    s->response.errorMessage = std::move(message);
    {
      // The lock is released before the callbacks, so onComplete may send another request on this
      // client.
      std::lock_guard lock(mutex_);
      std::erase(active_, s);
    }
    // The handle goes before the header list, which libcurl uses without copying.
    s->easy.reset();
    s->headerList.reset();
    if (s->request.onComplete) {
      try {
        s->request.onComplete(s->response);
      } catch (const std::exception& failure) {
        Debug::LogException(failure);
      }
    }
    // Cleared before the task completes, so code that continues from the task finds IsBusy false.
    // The response is moved out last, after onComplete has read it.
    s->busy = false;
    s->completion.TrySetResult(std::move(s->response));
  }

  // Used by the worker thread alone once it runs, apart from curl_multi_wakeup, which libcurl
  // allows from any thread.
  std::unique_ptr<CURLM, MultiDeleter> multi_;
  // Guards stopping_, pending_ and active_; not held while callbacks run.
  std::mutex mutex_;
  bool stopping_ = false;
  std::vector<StatePtr> pending_;
  std::vector<StatePtr> active_;
  std::thread thread_;
};

HttpClient::HttpClient() {
  // Must come before the worker is made, whose constructor already calls libcurl.
  GlobalInit();
  worker_ = std::make_unique<Worker>();
}

// Defaulted here, where Worker is a complete type. Remaining transfers end as cancelled before it
// returns.
HttpClient::~HttpClient() = default;

// Returns without waiting; even an invalid request is reported through the transfer's completion.
std::shared_ptr<HttpTransfer> HttpClient::Send(HttpRequest request) {
  auto state = std::make_shared<HttpTransfer::State>(std::move(request));
  auto transfer = std::make_shared<HttpTransfer>(state);
  worker_->Add(std::move(state));
  return transfer;
}

Task<HttpResponse> HttpClient::Get(std::string url, std::vector<HttpHeader> headers, bool followRedirects) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.followRedirects = followRedirects;
  // The transfer handle isn't passed on, so the caller can't cancel this request alone.
  return Send(std::move(request))->Completion();
}

Task<HttpResponse> HttpClient::Post(std::string url, std::string body, std::vector<HttpHeader> headers, bool followRedirects) {
  HttpRequest request;
  request.method = HttpMethod::Post;
  request.url = std::move(url);
  request.body = std::move(body);
  request.headers = std::move(headers);
  request.followRedirects = followRedirects;
  return Send(std::move(request))->Completion();
}

void HttpClient::CancelAll() { worker_->CancelAll(); }

}  // namespace Engine::Net
