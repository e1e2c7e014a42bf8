// Image decoding through stb_image, with the end-of-data checks stb leaves out.
#include "media/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace Engine::Media {
namespace {

// Turns image bytes into RGBA8 pictures and keeps a version number that tells the GL copy when it
// is stale. Load reads the file and hands its bytes to Decode, which checks format, completeness
// and dimensions before the pixels are decoded. Bad input comes back as an error text, while wrong
// byte counts passed to the pixel setters throw. Each pixel-changing method raises the version,
// and GlTexture passes that number to the GPU copy, so uploads wait until someone asks for the GL
// name.
constexpr std::uintmax_t kMaxImageFileBytes = 256u * 1024u * 1024u;

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// stb_image pads a JPEG that stops early with zeros and reports success, so a complete file
// is recognised by its end-of-image marker after the last start-of-scan marker (scan data
// escapes 0xFF bytes, so markers cannot appear inside it).
bool JpegComplete(std::span<const std::uint8_t> bytes) {
  std::optional<std::size_t> lastScan;
  // Going on to the last scan matters because a progressive JPEG holds several, and an embedded
  // thumbnail can bring its own end marker before the main picture's scan.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) lastScan = i;
  if (!lastScan) return false;
  for (std::size_t i = *lastScan + 2; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) return true;
  return false;
}

// A GIF ends with its trailer byte; stb_image decodes a cut-off first frame without a word.
bool GifComplete(std::span<const std::uint8_t> bytes) { return !bytes.empty() && bytes.back() == 0x3B; }

std::string FormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Gif: return "GIF";
  }
  return "image";
}

}  // namespace

// The tests look at leading bytes only, so a file's extension plays no part and input shorter than
// a signature just fails to match.
std::optional<ImageFormat> SniffImageFormat(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 8> kPng{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static constexpr std::array<std::uint8_t, 3> kJpeg{0xFF, 0xD8, 0xFF};
  static constexpr std::array<std::uint8_t, 6> kGif87{'G', 'I', 'F', '8', '7', 'a'};
  static constexpr std::array<std::uint8_t, 6> kGif89{'G', 'I', 'F', '8', '9', 'a'};
  if (StartsWith(bytes, kPng)) return ImageFormat::Png;
  if (StartsWith(bytes, kJpeg)) return ImageFormat::Jpeg;
  if (StartsWith(bytes, kGif87) || StartsWith(bytes, kGif89)) return ImageFormat::Gif;
  return std::nullopt;
}

// An empty file succeeds with an empty vector; Decode is what turns that into an error.
LoadResult<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& file, std::uintmax_t limit) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    return LoadResult<std::vector<std::uint8_t>>::Failure("no such file: " + file.string());
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return LoadResult<std::vector<std::uint8_t>>::Failure("cannot read " + file.string() + ": " + error.message());
  if (size > limit) return LoadResult<std::vector<std::uint8_t>>::Failure("file too large: " + file.string());
  std::ifstream in(file, std::ios::binary);
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
  // A stream that failed to open, or a file that shrank since its size was taken, ends up here,
  // because read fails unless it gets every byte.
  if (!in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size)))
    return LoadResult<std::vector<std::uint8_t>>::Failure("cannot read " + file.string());
  return LoadResult<std::vector<std::uint8_t>>::Success(std::move(bytes));
}

// The buffer is sized from the raised members, not the arguments, which relies on width_ and
// height_ being declared before pixels_. A 0 x 5 request gives 1 x 5 and 20 bytes.
Texture::Texture(int width, int height, std::string name)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      name_(std::move(name)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

LoadResult<Texture> Texture::Decode(std::span<const std::uint8_t> bytes, std::string name) {
  if (bytes.empty()) return LoadResult<Texture>::Failure("empty image data");
  const std::optional<ImageFormat> format = SniffImageFormat(bytes);
  if (!format) return LoadResult<Texture>::Failure("not a PNG, JPEG or GIF image");
  const std::string kind = FormatName(*format);
  // stb_image takes the length as an int, so this must come before the cast below.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return LoadResult<Texture>::Failure(kind + " data too large");
  if (*format == ImageFormat::Jpeg && !JpegComplete(bytes))
    return LoadResult<Texture>::Failure("truncated JPEG data: no end-of-image marker");
  if (*format == ImageFormat::Gif && !GifComplete(bytes))
    return LoadResult<Texture>::Failure("truncated GIF data: no trailer");

  const int length = static_cast<int>(bytes.size());
  int w = 0;
  int h = 0;
  int channels = 0;
  // The size first, so that a header claiming a huge picture allocates nothing.
  if (stbi_info_from_memory(bytes.data(), length, &w, &h, &channels) == 0)
    return LoadResult<Texture>::Failure("corrupt " + kind + " data: " + stbi_failure_reason());
  if (w <= 0 || h <= 0 || w > kMaxDimension || h > kMaxDimension)
    return LoadResult<Texture>::Failure(kind + " picture too large: " + std::to_string(w) + "x" + std::to_string(h));

  // The 4 asks stb_image for RGBA whatever the file holds, which is why the copy below counts four
  // bytes per pixel; channels only reports the file's own count.
  const std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4),
                                                        stbi_image_free);
  if (!data) return LoadResult<Texture>::Failure("corrupt " + kind + " data: " + stbi_failure_reason());
  auto texture = std::make_shared<Texture>(w, h, std::move(name));
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  std::copy_n(data.get(), count, texture->pixels_.begin());
  return LoadResult<Texture>::Success(std::move(texture));
}

LoadResult<Texture> Texture::Load(const std::filesystem::path& file) {
  const auto bytes = ReadFileBytes(file, kMaxImageFileBytes);
  if (!bytes) return LoadResult<Texture>::Failure(bytes.error());
  auto decoded = Decode(*bytes.value(), file.stem().string());
  // Decode doesn't know the path, so the file name is put in front of its error here.
  if (!decoded) return LoadResult<Texture>::Failure(file.filename().string() + ": " + decoded.error());
  return decoded;
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
  // Throwing before the first assignment leaves the old picture and version untouched.
  if (width < 1 || height < 1 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    throw std::invalid_argument("SetPixels: the byte count must be 4 x width x height");
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
}

void Texture::SwapPixels(std::vector<std::uint8_t>& rgba) {
  if (rgba.size() != pixels_.size()) throw std::invalid_argument("SwapPixels: the byte count must be 4 x width x height");
  pixels_.swap(rgba);
  ++version_;
}

std::span<std::uint8_t> Texture::EditPixels() {
  // The version rises before the caller has written anything, so finish writing through the span
  // before the next GlTexture call, and don't keep the span across SetPixels or SwapPixels, which
  // replace the storage.
  ++version_;
  return pixels_;
}

Color32 Texture::GetPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // For a picture 4 wide, x = 1 and y = 2 give (2 * 4 + 1) * 4 = 36.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
  return Color32{pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3]};
}

Texture2D Texture::ToTexture2D() const {
  Texture2D out(width_, height_, name_);
  std::vector<Color32> colors(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    // Rows are turned over: with a height of 4, row 0 lands in row 3.
    const std::size_t dst = static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_);
    for (int x = 0; x < width_; ++x) colors[dst + static_cast<std::size_t>(x)] = GetPixel(x, y);
  }
  out.SetPixels32(std::move(colors));
  return out;
}

unsigned Texture::GlTexture() { return gpu_.Sync(width_, height_, pixels_.data(), version_); }

}  // namespace Engine::Media
