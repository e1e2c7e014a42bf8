// The interface pictures as PNG files: the build's program writes every sprite at its size,
// the files read back as the drawn pictures, and a missing or broken file is drawn instead.
#include <gtest/gtest.h>

#include <fstream>

#include "EngineTestSupport.h"
#include "render/Png.h"
#include "render/UiArt.h"
#include "render/UiArtFiles.h"

namespace {

namespace fs = std::filesystem;
using Engine::Render::DrawUiArt;
using Engine::Render::LoadUiArt;
using Engine::Render::WriteUiArtFiles;

// Compares the folder filled by the build with a fresh drawing at the default size. The count
// catches stray files that match no sprite; the loop catches missing, wrongly sized or changed
// ones.
TEST(UiArtFiles, TheBuildWritesEverySpriteAsAPngOfTheDrawnSize) {
  const fs::path folder = COPTER_UI_ART_DIR;
  const auto drawn = DrawUiArt();
  int files = 0;
  // The comparison adds 1 for a PNG and 0 for anything else.
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.path().extension() == ".png";
  EXPECT_EQ(files, static_cast<int>(drawn.size()));
  for (const auto& [name, texture] : drawn) {
    const std::optional<Engine::Texture2D> read = Engine::Render::ReadPng((folder / (name + ".png")).string());
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(read->width(), texture->width()) << name;
    EXPECT_EQ(read->height(), texture->height()) << name;
    EXPECT_TRUE(read->GetPixels32() == texture->GetPixels32()) << name;
  }
}

TEST(UiArtFiles, LoadedFilesEqualTheDrawingAndAreReallyRead) {
  const EngineTest::TempFolder temp;
  const fs::path folder = temp.path() / "ui-art";
  // The same size, 64, has to be used for writing, drawing and loading, or the pictures could not
  // be compared pixel by pixel.
  ASSERT_TRUE(WriteUiArtFiles(folder, 64));
  const auto drawn = DrawUiArt(64);
  const auto loaded = LoadUiArt(folder, 64);
  ASSERT_EQ(loaded.size(), drawn.size());
  for (const auto& [name, texture] : drawn) {
    const Engine::Texture2D& l = *loaded.at(name);
    EXPECT_EQ(l.name(), name);
    EXPECT_EQ(l.width(), texture->width()) << name;
    EXPECT_EQ(l.height(), texture->height()) << name;
    EXPECT_TRUE(l.GetPixels32() == texture->GetPixels32()) << name;
  }
  // A file that differs from the drawing shows that the file, not the drawing, is used.
  const Engine::Texture2D& coin = *drawn.at("coin");
  // Made as large as the drawn coin, because a file of another size is passed over in favour of
  // the drawing.
  Engine::Texture2D red(coin.width(), coin.height(), "coin");
  red.SetPixels32(std::vector<Engine::Color32>(coin.GetPixels32().size(), Engine::Color32{255, 0, 0, 255}));
  ASSERT_TRUE(Engine::Render::WritePng((folder / "coin.png").string(), red));
  EXPECT_TRUE(LoadUiArt(folder, 64).at("coin")->GetPixels32() == red.GetPixels32());
}

// Each case damages a freshly written folder in one way, and loading must still return the full
// set, with the coin equal to its drawing. The fresh folder keeps one case's damage out of the
// next.
TEST(UiArtFiles, MissingOrBrokenFilesAreDrawnInstead) {
  const auto drawn = DrawUiArt(32);
  const auto coinPixels = drawn.at("coin")->GetPixels32();
  const struct {
    const char* fault;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"no folder", [](const fs::path& f) { fs::remove_all(f); }},
      {"no file", [](const fs::path& f) { fs::remove(f / "coin.png"); }},
      {"not a PNG", [](const fs::path& f) { std::ofstream(f / "coin.png", std::ios::binary | std::ios::trunc) << "GIF89a not a png"; }},
      {"cut short",
       [](const fs::path& f) { fs::resize_file(f / "coin.png", fs::file_size(f / "coin.png") / 2); }},
      {"other size",
       [](const fs::path& f) {
         // A valid PNG, but 8 by 8 where 32 by 32 is asked for: being readable is not enough.
         Engine::Texture2D small(8, 8, "coin");
         ASSERT_TRUE(Engine::Render::WritePng((f / "coin.png").string(), small));
       }},
      {"a folder in its place",
       [](const fs::path& f) {
         // The file has to go first, since a folder cannot be created under a name already taken.
         fs::remove(f / "coin.png");
         fs::create_directory(f / "coin.png");
       }},
  };
  for (const auto& c : cases) {
    const EngineTest::TempFolder temp;
    ASSERT_TRUE(WriteUiArtFiles(temp.path(), 32));
    c.make(temp.path());
    const auto loaded = LoadUiArt(temp.path(), 32);
    ASSERT_EQ(loaded.size(), drawn.size()) << c.fault;
    EXPECT_EQ(loaded.at("coin")->width(), 32) << c.fault;
    EXPECT_TRUE(loaded.at("coin")->GetPixels32() == coinPixels) << c.fault;
  }
}

TEST(UiArtFiles, AFolderThatCannotBeMadeIsAFailure) {
  const EngineTest::TempFolder temp;
  std::ofstream(temp.path() / "file") << "in the way";
  // A folder cannot be made below a regular file. The failure must come back as false, not as an
  // exception.
  EXPECT_FALSE(WriteUiArtFiles(temp.path() / "file" / "ui-art", 16));
}

}  // namespace
