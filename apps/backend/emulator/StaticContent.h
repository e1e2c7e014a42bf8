// Backend::StaticContent: serves the files below DATA/content with their type, length, ETag and
// Last-Modified, conditional requests (304) and ranges (206, 416). No request path can name a
// file outside the folder: encoded separators, dot segments, NUL and symbolic links that leave
// it all answer 404.
#pragma once

#include <filesystem>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace Backend {

// The Content-Type of a file name, by its extension.
std::string_view ContentTypeFor(const std::filesystem::path& file);

class StaticContent {
 public:
  explicit StaticContent(std::filesystem::path folder);

  // `relative` is the decoded path after "/content/".
  void Serve(const httplib::Request& request, std::string_view relative, httplib::Response& response) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace Backend
