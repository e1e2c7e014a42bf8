// Static files with validators and ranges.
#include "StaticContent.h"

#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "JsonBody.h"
#include "SafeNames.h"

namespace Backend {
namespace {

// Files above this size are not served from memory.
constexpr std::uintmax_t MaxServedBytes = 256ULL << 20;

std::string Lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, so each character goes in as
  // unsigned char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The raw request path spelled a separator or NUL in percent form.
bool HasEncodedSeparator(std::string_view target) {
  // The query is cut off, so an encoded slash in a parameter does no harm. Lowercasing lets one
  // search find both "%2F" and "%2f".
  const std::string path = Lower(target.substr(0, target.find('?')));
  return path.find("%2f") != std::string::npos || path.find("%5c") != std::string::npos || path.find("%00") != std::string::npos;
}

// Compares whole path components, so "/srv/content-old" is not inside "/srv/content" as it would
// be by string prefix. The root itself does not count as inside. Both paths must already be
// canonical.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& candidate) {
  const auto [rootEnd, candidateIt] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
  return rootEnd == root.end() && candidateIt != candidate.end();
}

// RFC 7231 date, built without the process locale.
std::string HttpDate(std::time_t time) {
  static constexpr std::array<const char*, 7> Days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> Months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  // gmtime_r fills the caller's buffer, so worker threads do not share a static one.
  gmtime_r(&time, &utc);
  std::array<char, 96> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%s, %02d %s %04d %02d:%02d:%02d GMT", Days.at(static_cast<std::size_t>(utc.tm_wday)),
                utc.tm_mday, Months.at(static_cast<std::size_t>(utc.tm_mon)), utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return buffer.data();
}

std::string Hex(unsigned long long value) {
  std::array<char, 24> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%llx", value);
  return buffer.data();
}

// Goes through a comma-separated If-None-Match list. For an etag of "b-2", the header W/"a-1",
// "b-2" fails on its first entry and matches on the second.
bool MatchesETag(std::string_view ifNoneMatch, std::string_view etag) {
  while (!ifNoneMatch.empty()) {
    const std::size_t comma = std::min(ifNoneMatch.find(','), ifNoneMatch.size());
    std::string_view tag = ifNoneMatch.substr(0, comma);
    // The last entry has no comma after it, so the length is capped to what is left.
    ifNoneMatch.remove_prefix(std::min(comma + 1, ifNoneMatch.size()));
    const auto first = tag.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    tag = tag.substr(first, tag.find_last_not_of(" \t") - first + 1);
    // If-None-Match uses weak comparison, so the weak marker is dropped before comparing.
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    if (tag == "*" || tag == etag) return true;
  }
  return false;
}

// One usable range is enough. For a file of 100 bytes, "bytes=99-" can be satisfied and
// "bytes=100-" cannot; "bytes=-500" arrives with a negative first value and asks for the end of
// the file.
bool AnyRangeSatisfiable(const httplib::Ranges& ranges, std::uintmax_t size) {
  return std::any_of(ranges.begin(), ranges.end(), [size](const httplib::Range& range) {
    if (range.first < 0) return range.second > 0 && size > 0;  // suffix range
    return static_cast<std::uintmax_t>(range.first) < size;
  });
}

void NotFound(httplib::Response& response) {
  response.status = 404;
  response.set_content(ErrorJson("no such file"), "application/json");
}

}  // namespace

std::string_view ContentTypeFor(const std::filesystem::path& file) {
  const std::string extension = Lower(file.extension().string());
  if (extension == ".mp4") return "video/mp4";
  if (extension == ".html" || extension == ".htm") return "text/html; charset=utf-8";
  if (extension == ".png") return "image/png";
  if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
  if (extension == ".gif") return "image/gif";
  if (extension == ".zip") return "application/zip";
  if (extension == ".json") return "application/json";
  return "application/octet-stream";
}

StaticContent::StaticContent(std::filesystem::path folder) : folder_(std::move(folder)) {}

void StaticContent::Serve(const httplib::Request& request, std::string_view relative, httplib::Response& response) const {
  std::error_code error;
  // canonical() fails when the folder does not exist, so a missing content folder gives 404 for
  // each request.
  const auto root = std::filesystem::canonical(folder_, error);
  // The raw target is checked because `relative` is already decoded, and an encoded slash there
  // looks like an ordinary one.
  if (error || HasEncodedSeparator(request.target) || !IsSafeRelativePath(relative)) return NotFound(response);
  // canonical() resolves symbolic links, so a link that leaves the folder fails IsInside.
  const auto file = std::filesystem::canonical(root / std::filesystem::path(relative), error);
  if (error || !IsInside(root, file) || !std::filesystem::is_regular_file(file, error)) return NotFound(response);

  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return NotFound(response);
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  const auto modifiedNs = static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ULL + static_cast<unsigned long long>(info.st_mtim.tv_nsec);
  std::string etag(1, '"');
  // Size and modification time in hexadecimal form the tag: 255 bytes at 4096 ns would give
  // "ff-1000". A change in either one gives a new tag without the content being read.
  etag.append(Hex(size)).append(1, '-').append(Hex(modifiedNs)).append(1, '"');
  response.set_header("ETag", etag);
  response.set_header("Last-Modified", HttpDate(info.st_mtim.tv_sec));
  response.set_header("Accept-Ranges", "bytes");

  // This comes before the range check, so a client with a current copy gets 304 even if it also
  // asked for a range. The validators set above go out with it.
  if (request.has_header("If-None-Match") && MatchesETag(request.get_header_value("If-None-Match"), etag)) {
    response.status = 304;
    return;
  }
  if (!request.ranges.empty() && !AnyRangeSatisfiable(request.ranges, size)) {
    response.status = 416;
    // Tells the client the real size so that it can ask again. The server's error handler leaves a
    // 416 as it is.
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  // Checked before reading, because the whole file is loaded into memory even when only a range
  // was asked for.
  if (size > MaxServedBytes) {
    response.status = 500;
    response.set_content(ErrorJson("file too large to serve"), "application/json");
    return;
  }
  std::ifstream in(file, std::ios::binary);
  std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Catches a file that could not be opened, for instance for lack of read permission: the stream
  // is then failed without being at its end.
  if (!in.good() && !in.eof()) {
    response.status = 500;
    response.set_content(ErrorJson("file cannot be read"), "application/json");
    return;
  }
  // The status stays unset so that the HTTP layer answers a satisfiable range with 206.
  response.set_content(body, std::string(ContentTypeFor(file)));
}

}  // namespace Backend
