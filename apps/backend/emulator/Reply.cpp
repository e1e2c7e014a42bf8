// JSON answers and request URL pieces.
#include "Reply.h"

#include <algorithm>

#include "JsonBody.h"

namespace Backend {

void ReplyJson(httplib::Response& response, int status, const nlohmann::ordered_json& body) {
  response.status = status;
  response.set_content(DumpJson(body), "application/json");
}

void ReplyError(httplib::Response& response, int status, const std::string& message) {
  ReplyJson(response, status, nlohmann::ordered_json{{"error", message}});
}

std::string RequestBaseUrl(const httplib::Request& request, const std::string& fallback) {
  const std::string host = request.get_header_value("Host");
  // The Host header ends up in every URL of the answer, so only host names, addresses and ports
  // pass; anything else could smuggle a path or a second authority into them.
  const bool plain = !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == ':' || c == '[' || c == ']';
  });
  return plain ? "http://" + host : fallback;
}

std::string RawQuery(const httplib::Request& request) {
  const auto mark = request.target.find('?');
  return mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
}

}  // namespace Backend
