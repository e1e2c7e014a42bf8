// The emulator's lifecycle: loading the data, the HTTP server and its worker threads.
#include "Server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <variant>

#include "Catalog.h"
#include "FaultDelivery.h"
#include "FaultSet.h"
#include "JsonBody.h"
#include "RecordingStore.h"
#include "RemoteConfigStore.h"
#include "Reply.h"
#include "Router.h"
#include "Routes.h"
#include "StaticContent.h"
#include "StopSignal.h"

namespace Backend {
namespace {

// Takes the emulator from its options to a running HTTP server and back to joined threads.
// Building an Impl checks the options, loads the data, opens the recording database, registers the
// routes and configures the HTTP layer, but nothing listens until Start. Start binds the port and
// runs the accept loop on listener_. Requests reach the router through AnswerWithFaults, which
// shares faults_ with the route handlers and stopping_ with Stop. The destructor calls Stop, so
// the threads end before the members they use are destroyed.
constexpr time_t ReadTimeoutSeconds = 10;
constexpr time_t WriteTimeoutSeconds = 10;
// An idle kept-alive connection occupies a worker thread, so a short wait soon frees it for other
// clients.
constexpr time_t KeepAliveSeconds = 1;
constexpr std::size_t KeepAliveMaxRequests = 100000;

std::vector<Fault> LoadFaultsFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ServerError(file.string() + ": cannot be read");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto json = ParseJsonBody(text);
  if (!json) throw ServerError(file.string() + ": not JSON");
  auto parsed = ParseFaults(*json);
  // ParseFaults returns either the faults or an error text; the text is put behind the file name.
  if (const auto* error = std::get_if<std::string>(&parsed)) throw ServerError(file.string() + ": " + *error);
  return std::get<std::vector<Fault>>(std::move(parsed));
}

// Runs in the first member initializer, so bad options are reported before any file is loaded or
// created.
ServerOptions Checked(ServerOptions options) {
  if (options.dataDir.empty()) throw ServerError("no data folder given");
  if (options.threads < 1) throw ServerError("the server needs at least one worker thread");
  if (options.port < 0 || options.port > 65535) throw ServerError("not a port: " + std::to_string(options.port));
  if (options.dbFile.empty()) options.dbFile = DefaultDbFile();
  return options;
}

}  // namespace

std::filesystem::path DefaultDbFile() { return std::filesystem::temp_directory_path() / "copter-backend" / "recording.sqlite"; }

class Server::Impl {
 public:
  explicit Impl(ServerOptions options)
      : options_(Checked(std::move(options))),
        catalog_(Catalog::Load(options_.dataDir / "catalog.json")),
        remoteConfig_(RemoteConfigStore::Load(options_.dataDir / "remote-config")),
        content_(options_.dataDir / "content"),
        store_(options_.dbFile, options_.maxRowsPerTable),
        services_{catalog_, remoteConfig_, content_, store_, faults_, [this] { return BaseUrl(); }} {
    if (!options_.faultsFile.empty()) faults_.Replace(LoadFaultsFile(options_.faultsFile));
    AddKitRoutes(router_, services_);
    AddTrackingRoutes(router_, services_);
    AddAdminRoutes(router_, services_);
    Configure();
  }

  ~Impl() { Stop(); }

  void Start() {
    // A server can be started once. The flag is set before binding, so a failed Start cannot be
    // repeated on the same object either.
    if (started_) throw ServerError("the server was started before");
    started_ = true;
    // Both ways of binding are brought to one result: the port in use, or a value that is not
    // positive on failure.
    port_ = options_.port == 0 ? http_.bind_to_any_port(options_.host) : (http_.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ <= 0) {
      port_ = 0;
      throw ServerError("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
    }
    listener_ = std::thread([this] { http_.listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!http_.is_running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void Stop() {
    stopping_.Trigger();  // ends stalls and delays first, so the workers can be joined
    // After the first join the thread is no longer joinable, so further calls, such as the
    // destructor's, skip this part. It also covers a server that was never started.
    if (listener_.joinable()) {
      http_.stop();
      listener_.join();
    }
  }

  int port() const { return port_; }

  std::string BaseUrl() const {
    const bool ipv6 = options_.host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port_);
  }

 private:
  void Configure() {
    const auto threads = static_cast<std::size_t>(options_.threads);
    // The HTTP library takes ownership of the raw pointer and deletes the pool itself, hence
    // release().
    http_.new_task_queue = [threads] { return std::make_unique<httplib::ThreadPool>(threads).release(); };
    // Address reuse only: the library's default also sets SO_REUSEPORT, which would let a second
    // server bind a port that is in use.
    http_.set_socket_options([](int socket) {
      const int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
    http_.set_tcp_nodelay(true);
    http_.set_payload_max_length(options_.maxBodyBytes);
    http_.set_read_timeout(ReadTimeoutSeconds);
    http_.set_write_timeout(WriteTimeoutSeconds);
    http_.set_keep_alive_timeout(KeepAliveSeconds);
    http_.set_keep_alive_max_count(KeepAliveMaxRequests);
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      AnswerWithFaults(faults_, stopping_, request, response, [&] { router_.Dispatch(request, response); });
    };
    // Every path goes to the same handler, so the router decides on 404 and 405. The library
    // passes HEAD requests to the GET handlers as well.
    http_.Get(".*", handle);
    http_.Post(".*", handle);
    http_.Put(".*", handle);
    http_.Patch(".*", handle);
    http_.Delete(".*", handle);
    http_.Options(".*", handle);
    // Answers the HTTP layer makes itself (413, 416, malformed requests) get a JSON body too.
    http_.set_error_handler([limit = options_.maxBodyBytes](const httplib::Request&, httplib::Response& response) {
      // Routes set a Content-Type on everything they answer with a body, streamed ones included.
      if (!response.body.empty() || response.has_header("Content-Type") || response.status == 416) return;
      const std::string message = response.status == 413 ? "the request body is larger than " + std::to_string(limit) + " bytes"
                                                          : "the request was refused with status " + std::to_string(response.status);
      ReplyError(response, response.status, message);
    });
    // The exception's text is not passed on; the client sees only a general message.
    http_.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
      ReplyError(response, 500, "internal error");
    });
  }

  // Members are initialized in this order, whatever the initializer list says. options_ comes
  // first because the loaders read their paths from it, and services_ follows the objects it
  // refers to. http_ and listener_ come later still, so they are destroyed before the data that
  // the handlers use.
  ServerOptions options_;
  Catalog catalog_;
  RemoteConfigStore remoteConfig_;
  StaticContent content_;
  RecordingStore store_;
  FaultSet faults_;
  StopSignal stopping_;
  Router router_;
  Services services_;
  httplib::Server http_;
  std::thread listener_;
  bool started_ = false;
  int port_ = 0;
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that class.
Server::~Server() = default;
void Server::Start() { impl_->Start(); }
void Server::Stop() { impl_->Stop(); }
int Server::port() const { return impl_->port(); }
std::string Server::baseUrl() const { return impl_->BaseUrl(); }

}  // namespace Backend
