// Route matching and the 404/405 answers.
#include "Router.h"

#include <httplib.h>

#include "Reply.h"

namespace Backend {

// Matches requests against a list of routes and calls the first one that fits both path and
// method. Exact and Prefix append to routes_, and Dispatch walks it in that order, so an earlier
// route wins over a later overlapping one. Methods of routes that fit only the path are gathered
// on the way for the 405 answer.
bool Router::Route::Matches(std::string_view requestPath) const {
  if (!prefix) return requestPath == path;
  // The bare prefix does not match: with prefix "/files/", "/files/" fails while "/files/a.png"
  // passes and leaves "a.png" as the rest.
  return requestPath.size() > path.size() && requestPath.substr(0, path.size()) == path;
}

void Router::Exact(std::string method, std::string path, Handler handler) {
  routes_.push_back(Route{std::move(method), std::move(path), false, std::move(handler)});
}

void Router::Prefix(std::string method, std::string prefix, Handler handler) {
  routes_.push_back(Route{std::move(method), std::move(prefix), true, std::move(handler)});
}

void Router::Dispatch(const httplib::Request& request, httplib::Response& response) const {
  // HEAD is answered as GET, without the body.
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  std::string allowed;
  for (const auto& route : routes_) {
    if (!route.Matches(request.path)) continue;
    if (route.method == method) {
      const std::string_view rest = route.prefix ? std::string_view(request.path).substr(route.path.size()) : std::string_view();
      route.handler(request, response, rest);
      return;
    }
    if (allowed.find(route.method) == std::string::npos) allowed += (allowed.empty() ? "" : ", ") + route.method;
  }
  // An empty list means that no route matched the path at all.
  if (allowed.empty()) return ReplyError(response, 404, "no such route");
  response.set_header("Allow", allowed);
  ReplyError(response, 405, "method not allowed; use " + allowed);
}

std::vector<std::string> Router::Describe() const {
  std::vector<std::string> lines;
  for (const auto& route : routes_) lines.push_back(route.method + " " + route.path + (route.prefix ? "..." : ""));
  return lines;
}

}  // namespace Backend
