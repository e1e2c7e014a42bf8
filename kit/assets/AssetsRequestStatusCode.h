// Tamrel::Assets::AssetsRequestStatusCode: the outcome codes of asset requests, their messages
// and the translation from the file downloader's codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tamrel::Assets {

struct AssetsRequestStatusCode {
  static constexpr std::int32_t Success = 0;
  static constexpr std::int32_t UnknownError = 1;
  static constexpr std::int32_t ResourceSaveFailed = 100;
  static constexpr std::int32_t NoSpaceOnDisk = 101;
  static constexpr std::int32_t ResourceLoadFailed = 200;
  static constexpr std::int32_t BadWebRequest = 400;
  static constexpr std::int32_t WebRequestCanceled = 401;
  static constexpr std::int32_t AlreadyDownloading = 402;
  static constexpr std::int32_t ClientClosedRequest = 499;
  static constexpr std::int32_t ServerError = 500;

  // The message of a code; none for any other value.
  static std::optional<std::string> GetMessage(std::int32_t statusCode);
  static std::int32_t AnalyzeFileDownloaderStatusCode(std::int32_t fileDownloaderStatusCode);
};

}  // namespace Tamrel::Assets
