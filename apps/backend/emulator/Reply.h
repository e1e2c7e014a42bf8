// Small helpers shared by the route handlers: JSON answers and the base URL a request came to.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

namespace Backend {

void ReplyJson(httplib::Response& response, int status, const nlohmann::ordered_json& body);
// {"error": message}
void ReplyError(httplib::Response& response, int status, const std::string& message);

// "http://" + the Host header when it is a plain host[:port], else `fallback`.
std::string RequestBaseUrl(const httplib::Request& request, const std::string& fallback);

// The raw query of the request target, without its '?'.
std::string RawQuery(const httplib::Request& request);

}  // namespace Backend
