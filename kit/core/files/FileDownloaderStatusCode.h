// Tamrel::Web::FileDownloaderStatusCode: the outcome codes of a file download, their messages
// and the classification of HTTP statuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tamrel::Web {

struct FileDownloaderStatusCode {
  static constexpr std::int32_t Success = 0;
  static constexpr std::int32_t UnknownError = 1;
  static constexpr std::int32_t Timeout = 2;
  static constexpr std::int32_t FileSaveFailed = 100;
  static constexpr std::int32_t NoSpaceOnDisk = 101;
  static constexpr std::int32_t FileAlreadyExist = 102;
  static constexpr std::int32_t BadWebRequest = 400;
  static constexpr std::int32_t WebRequestCanceled = 401;
  static constexpr std::int32_t ServerError = 500;

  // The message of a code; none for any other value.
  static std::optional<std::string> GetMessage(std::int32_t code);
  // Below 200 and 300-499 and 600 up: 400; 2xx: 0; 5xx: 500.
  static std::int32_t AnalyzeHttpStatusCode(long httpStatus);
};

}  // namespace Tamrel::Web
