// Backend::Router: the route table. Maps a method and a path (exact, or a prefix ending in '/')
// to a handler; answers 404 for unknown paths and 405 (with Allow) for a known path asked with
// another method.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace Backend {

class Router {
 public:
  // `rest` is the decoded path after a prefix (empty for exact routes).
  using Handler = std::function<void(const httplib::Request&, httplib::Response&, std::string_view rest)>;

  void Exact(std::string method, std::string path, Handler handler);
  void Prefix(std::string method, std::string prefix, Handler handler);

  void Dispatch(const httplib::Request& request, httplib::Response& response) const;
  // "GET /probe", ... in the order added, for the index page.
  std::vector<std::string> Describe() const;

 private:
  struct Route {
    std::string method;
    std::string path;
    bool prefix = false;
    Handler handler;
    bool Matches(std::string_view requestPath) const;
  };
  std::vector<Route> routes_;
};

}  // namespace Backend
