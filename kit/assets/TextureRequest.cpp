// Texture requests: progress and end events, and the texture format names.
#include "kit/assets/TextureRequest.h"

#include "kit/assets/AssetsRequestStatusCode.h"

namespace Tamrel::Assets {

std::string TextureLoadArgs::FormatName(std::int32_t format) {
  switch (format) {
    case 1: return "Alpha8";
    case 3: return "RGB24";
    case 4: return "RGBA32";
    case 5: return "ARGB32";
    case 14: return "BGRA32";
    case 62: return "RG16";
    case 63: return "R8";
    case 72: return "RG32";
    default: return std::to_string(format);
  }
}

bool TextureLoadArgs::IsFormatSupported(std::int32_t format) {
  // Decoded pictures are kept as 8-bit channels; RGBA32 is what the renderer takes directly.
  return format == 3 || format == 4 || format == 5 || format == 14;
}

void TextureRequest::SetProgress(float progress) {
  progress_ = progress;
  ProgressUpdated(*this);
}

void TextureRequest::Finish(bool success) {
  AssetRequest::Finish(success);
  Finished(*this);
}

void TextureRequest::CancelDownload() {
  AssetRequest::CancelDownload();
  if (StatusCode() == AssetsRequestStatusCode::ClientClosedRequest) Finished(*this);
}

}  // namespace Tamrel::Assets
