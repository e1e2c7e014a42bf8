// Turning a video URL into a local file path.
#include "media/VideoSource.h"

#include <cctype>
#include <optional>

namespace Engine::Media {
namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which PercentDecode
// treats as a broken escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs two characters after the sign: "%4" at the end fails, while "%41" gives 4 *
    // 16 + 1 = 65, an A.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char decoded = static_cast<char>(high * 16 + low);
    // A zero byte would end the path early in a C file call; ResolveVideoUrl's own check sees only
    // unescaped ones.
    if (decoded == '\0') return std::nullopt;
    out.push_back(decoded);
    i += 2;
  }
  return out;
}

// The scheme of "scheme:rest", lower-cased, or empty for a plain path.
std::string SchemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  // A single letter before the colon is a drive, so "C:/a.mp4" stays a plain path.
  if (colon == std::string_view::npos || colon < 2) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    const bool allowed = std::isalpha(c) != 0 || (i > 0 && (std::isdigit(c) != 0 || c == '+' || c == '-' || c == '.'));
    if (!allowed) return {};
    scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  return scheme;
}

}  // namespace

LoadResult<std::filesystem::path> ResolveVideoUrl(std::string_view url) {
  using Result = LoadResult<std::filesystem::path>;
  if (url.empty()) return Result::Failure("no video URL");
  if (url.find('\0') != std::string_view::npos) return Result::Failure("invalid video URL");
  const std::string scheme = SchemeOf(url);
  // Plain paths are not decoded: a percent sign in a file name stays as it is.
  if (scheme.empty()) return Result::Success(std::make_shared<std::filesystem::path>(std::string(url)));
  if (scheme != "file") return Result::Failure("unsupported video URL scheme \"" + scheme + "\": only local files play");
  std::string_view rest = url.substr(5);
  if (rest.substr(0, 2) != "//") return Result::Failure("invalid file URL");
  rest.remove_prefix(2);
  // The slash after the host must remain, so "localhostx/a" fails the next check.
  if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return Result::Failure("file URLs must name a local absolute path");
  // Decoding comes last, so an escaped slash can't stand in for the leading one.
  const auto decoded = PercentDecode(rest);
  if (!decoded) return Result::Failure("invalid escape in file URL");
  return Result::Success(std::make_shared<std::filesystem::path>(*decoded));
}

}  // namespace Engine::Media
