// Textures from the sample PNG, JPEG and GIF banners, and clear failures for damaged data.
#include "media/Texture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "EngineTestSupport.h"
#include "MediaTestFiles.h"
#include "media/RenderTexture.h"

namespace {

using Engine::Media::RenderTexture;
using Engine::Media::Texture;
using MediaTest::Content;

// One sample and what it must decode to; `tolerance` is read only when `checkBackground` is set.
struct SampleCase {
  const char* file;
  int width;
  int height;
  // A pixel of the plain background (away from the label and the border) and its colour.
  bool checkBackground;
  int tolerance;
};

class SampleImage : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleImage, DecodesToItsSizeAndColours) {
  const SampleCase& c = GetParam();
  const auto loaded = Texture::Load(Content(c.file));
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->width(), c.width);
  EXPECT_EQ(loaded->height(), c.height);
  // Four bytes per pixel with no padding between rows: 320 x 50 gives 64000 bytes.
  EXPECT_EQ(loaded->pixels().size(), static_cast<std::size_t>(c.width * c.height * 4));
  // The texture is named after the file without folder and extension, so
  // "stackrush/banner-ipad.png" becomes "banner-ipad".
  EXPECT_EQ(loaded->name(), std::filesystem::path(c.file).stem().string());
  const Engine::Color32 corner = loaded->GetPixel(12, c.height / 2);
  // Checked for every format: JPEG carries no alpha, so decoding has to fill in 255.
  EXPECT_EQ(corner.a, 255);
  if (c.checkBackground) {
    // The stackrush banner's background is 0x2f6fd0 (the generator's colour conversion rounds).
    EXPECT_NEAR(corner.r, 0x2f, c.tolerance);
    EXPECT_NEAR(corner.g, 0x6f, c.tolerance);
    EXPECT_NEAR(corner.b, 0xd0, c.tolerance);
  }
}

// JPEG is lossy and gets twice the tolerance of PNG. The GIF row checks size, name and alpha but
// no colour.
INSTANTIATE_TEST_SUITE_P(Banners, SampleImage,
                         ::testing::Values(SampleCase{"stackrush/banner.png", 320, 50, true, 3},
                                           SampleCase{"stackrush/banner.jpg", 320, 50, true, 6},
                                           SampleCase{"stackrush/banner.gif", 320, 50, false, 0},
                                           SampleCase{"stackrush/banner-ipad.png", 728, 90, true, 3}));

// As well as failing, each case must fail for the expected reason, which `error` pins down.
struct DamagedCase {
  const char* label;
  std::vector<std::uint8_t> bytes;
  const char* error;  // a part of the expected error text
};

std::vector<DamagedCase> DamagedImages() {
  using namespace MediaTest;
  const auto png = ReadBytes(Content("stackrush/banner.png"));
  const auto jpg = ReadBytes(Content("stackrush/banner.jpg"));
  const auto gif = ReadBytes(Content("stackrush/banner.gif"));
  auto pngHeaderOnly = png;
  // A PNG signature takes 8 bytes and the header chunk 25, so 40 bytes hold the complete size
  // information but stop 7 bytes into the next chunk.
  pngHeaderOnly.resize(40);
  // Cut files keep their first bytes, so the format is still recognised and the error names it.
  // Noise and a zip archive match no format and get the general message; empty data has a message
  // of its own.
  return {
      {"TruncatedPng", Truncated(png, 0.5), "corrupt PNG"},
      {"PngHeaderOnly", pngHeaderOnly, "corrupt PNG"},
      {"TruncatedJpeg", Truncated(jpg, 0.6), "truncated JPEG"},
      {"TruncatedGif", Truncated(gif, 0.5), "truncated GIF"},
      {"Garbage", Garbage(4096), "not a PNG, JPEG or GIF"},
      {"ZeroBytes", {}, "empty image data"},
      {"ZipArchive", ReadBytes(Content("bundles/starter.zip")), "not a PNG, JPEG or GIF"},
  };
}

class DamagedImage : public ::testing::TestWithParam<DamagedCase> {};

// Looks for a part of the message only, so its wording around that part may change.
TEST_P(DamagedImage, FailsWithAClearError) {
  const auto decoded = Texture::Decode(GetParam().bytes);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.error().find(GetParam().error), std::string::npos) << decoded.error();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedImage, ::testing::ValuesIn(DamagedImages()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TextureLoad, MissingFileAndWrongExtensionAreTold) {
  EngineTest::TempFolder folder;
  const auto missing = Texture::Load(folder.path() / "absent.png");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("no such file"), std::string::npos);

  // The content decides, not the name: a PNG named .jpg loads, a video named .png does not.
  std::filesystem::copy_file(Content("stackrush/banner.png"), folder.path() / "named.jpg");
  EXPECT_TRUE(Texture::Load(folder.path() / "named.jpg"));
  std::filesystem::copy_file(Content("stackrush/promo.mp4"), folder.path() / "video.png");
  EXPECT_FALSE(Texture::Load(folder.path() / "video.png"));
}

// At four bytes per pixel the claimed picture would need 40,000,000,000 bytes. Only the refusal is
// checked here, not its text.
TEST(TextureDecode, RefusesAPictureClaimingAHugeSize) {
  // A valid PNG signature and header chunk claiming 100000 x 100000 pixels.
  auto png = MediaTest::ReadBytes(Content("stackrush/banner.png"));
  // The loop below writes up to index 23, so the file must reach at least that far.
  ASSERT_GT(png.size(), 24u);
  // Width and height are big-endian 32-bit numbers at offsets 16 and 20, after the 8-byte
  // signature and the chunk's length and type. The bytes 00 01 86 A0 make 100000.
  for (int i : {16, 20}) {
    png[static_cast<std::size_t>(i)] = 0x00;
    png[static_cast<std::size_t>(i) + 1] = 0x01;
    png[static_cast<std::size_t>(i) + 2] = 0x86;
    png[static_cast<std::size_t>(i) + 3] = 0xA0;
  }
  const auto decoded = Texture::Decode(png);
  ASSERT_FALSE(decoded);
}

// Texture stores its top row first, whereas y = 0 is the bottom row in Texture2D, so the
// conversion must swap the rows.
TEST(TextureConversion, EngineTextureKeepsTheBottomRowFirst) {
  Texture texture(2, 2);
  // The span writes straight into the texture. A row of two pixels takes 8 bytes, so index 8 is
  // the first byte of the lower row.
  auto pixels = texture.EditPixels();
  pixels[0] = 10;   // top-left red
  pixels[8] = 200;  // bottom-left red
  const Engine::Texture2D engine = texture.ToTexture2D();
  EXPECT_EQ(engine.GetPixel(0, 0).r, 200);
  EXPECT_EQ(engine.GetPixel(0, 1).r, 10);
}


// The size of a source picture; the target is 64 x 32 in every case.
struct ScaleCase {
  int width;
  int height;
};

class RenderTextureWrite : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(RenderTextureWrite, ScalesAnyPictureToItsOwnSize) {
  // A source whose left half is red and right half blue, of the case's size.
  const ScaleCase c = GetParam();
  std::vector<std::uint8_t> source(static_cast<std::size_t>(c.width * c.height * 4));
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      // Rows follow each other without padding. Green, p[1], keeps the 0 from the vector's
      // construction.
      std::uint8_t* p = &source[static_cast<std::size_t>((y * c.width + x) * 4)];
      // Integer division puts the border left of the middle for odd widths: at width 7, columns 0
      // to 2 are red and 3 to 6 blue.
      p[0] = x < c.width / 2 ? 255 : 0;
      p[2] = x < c.width / 2 ? 0 : 255;
      p[3] = 255;
    }
  // Runs both ways of handing over a picture, which must give the same result.
  for (const bool take : {false, true}) {
    RenderTexture target(64, 32);
    const auto before = target.version();
    // A fresh copy for each round, because Take may exchange the buffer's contents.
    auto buffer = source;
    if (take) {
      target.Take(buffer, c.width, c.height);
      // The writer gets a buffer of its own size back, to reuse.
      EXPECT_EQ(buffer.size(), source.size());
    } else {
      target.Write(buffer.data(), c.width, c.height);
    }
    // The version must grow with a write, as users of the pixels can tell a change by it.
    EXPECT_GT(target.version(), before);
    EXPECT_EQ(target.writes(), 1u);
    EXPECT_EQ(target.width(), 64);
    EXPECT_EQ(target.pixels().size(), 64u * 32u * 4u);
    // The samples lie far from the colour border, so blending there cannot touch them. From a
    // source 7 wide, x = 2 of 64 falls in column 0 and x = 61 in column 6, while the border lies
    // near x = 27.
    EXPECT_EQ(target.GetPixel(2, 16), (Engine::Color32{255, 0, 0, 255})) << take;
    EXPECT_EQ(target.GetPixel(61, 16), (Engine::Color32{0, 0, 255, 255})) << take;
  }
}

// In order: the target's own size, a larger picture of another shape, a smaller one of the same
// shape, and an odd size that divides evenly in neither direction.
INSTANTIATE_TEST_SUITE_P(Sizes, RenderTextureWrite,
                         ::testing::Values(ScaleCase{64, 32}, ScaleCase{320, 180}, ScaleCase{8, 4}, ScaleCase{7, 3}));

}  // namespace
