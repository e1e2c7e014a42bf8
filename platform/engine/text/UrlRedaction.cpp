// Reducing URLs to scheme, host and path before they reach a log.
#include "engine/text/UrlRedaction.h"

namespace Engine {
namespace {

// Only bytes below 0x20 and 0x7F are escaped, so a line feed becomes "%0A"; an existing '%' and
// UTF-8 bytes pass unchanged. Without the unsigned cast, bytes from 0x80 could be negative and
// count as control characters.
void AppendPrintable(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string RedactUrl(std::string_view url) {
  // Cut first, so that a "://", '/' or '@' inside the query cannot shift the splits below.
  url = url.substr(0, url.find_first_of("?#"));
  std::string redacted;
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) {
    AppendPrintable(redacted, url);
    return redacted;
  }
  const auto authorityStart = scheme + 3;
  // Bounding the authority before the '@' search keeps paths such as "/a@b" whole.
  const auto pathStart = url.find('/', authorityStart);
  std::string_view authority = url.substr(authorityStart, pathStart == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : pathStart - authorityStart);
  // Credentials end at the last '@' of the authority.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  AppendPrintable(redacted, url.substr(0, authorityStart));
  AppendPrintable(redacted, authority);
  if (pathStart != std::string_view::npos) AppendPrintable(redacted, url.substr(pathStart));
  return redacted;
}

}  // namespace Engine
