// Remote patches: application, the stored patch and counter-patch, their re-application at
// start, and the hash of the shipped configuration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ConfigTestSupport.h"
#include "engine/store/PrefsStore.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/utility/CryptographyUtility.h"

namespace {

using Tamrel::Config::ConfigTools;
using Tamrel::Utility::CryptographyUtility;
using ::Engine::LogType;
using ::Engine::PlayerPrefs;
namespace fs = std::filesystem;

constexpr const char* kShipped = R"({"ads":{"x":"shipped-x","y":"shipped-y","z":"shipped-z"},"node":{"deep":"shipped"}})";

class PatchTest : public ConfigTest::ConfigFixture {
 protected:
  void SetUp() override {
    Ship(kShipped);
    Load();
  }
  static std::string Live(std::string_view path) { return Value(*ConfigTools::LoadConfig(), path); }
  bool Stored() const { return fs::exists(Persistent(ConfigTools::LastPatchFileName)); }
  std::string StoredPatch() const { return Read(Persistent(ConfigTools::LastPatchFileName)); }
  std::string StoredCounterPatch() const { return Read(Persistent(ConfigTools::LastCounterPatchFileName)); }
};

TEST_F(PatchTest, SamePatchTwiceIsRecognisedAndSkipped) {
  const std::string patch = R"({"ads":{"x":"A"}})";
  EXPECT_TRUE(ConfigTools::ApplyPatch(patch, true));
  EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::LastPatchIdKey), CryptographyUtility::MD5(patch));
  EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::PatchedConfigHashKey), ConfigTools::GetConfigHash());
  EXPECT_EQ(StoredPatch(), patch);
  const std::string counter = StoredCounterPatch();
  EXPECT_EQ(counter, R"({"ads":{"x":"shipped-x"}})");

  log->Clear();
  EXPECT_FALSE(ConfigTools::ApplyPatch(patch, true));
  EXPECT_TRUE(log->Contains(LogType::Log, "New patch is identical to currently applied one"));
  EXPECT_EQ(StoredCounterPatch(), counter) << "the counter-patch still undoes the first application";
  EXPECT_EQ(Live("ads/x"), "A");
}

TEST_F(PatchTest, NewerPatchRestoresKeysOnlyTheOlderOneTouched) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A","y":"A"},"fresh":"A"})", true));
  EXPECT_EQ(Live("ads/x"), "A");
  EXPECT_EQ(Live("fresh"), "A");
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"y":"B"}})", true));
  EXPECT_EQ(Live("ads/x"), "shipped-x");
  EXPECT_EQ(Live("ads/y"), "B");
  EXPECT_EQ(Live("ads/z"), "shipped-z");
  EXPECT_EQ(Live("fresh"), "null") << "a key the shipped configuration lacks is reverted to null";

  // The next start re-applies B over the shipped configuration; a third patch still reverts B.
  Load();
  EXPECT_EQ(Live("ads/x"), "shipped-x");
  EXPECT_EQ(Live("ads/y"), "B");
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"z":"C"}})", true));
  EXPECT_EQ(Live("ads/y"), "shipped-y");
  EXPECT_EQ(Live("ads/z"), "C");
}

TEST_F(PatchTest, NullReplacesASubTreeAndTheNextPatchBringsItBack) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"node":null})", true));
  EXPECT_EQ(ConfigTools::LoadConfig()->GetPropertyTree("node"), nullptr);
  EXPECT_EQ(Live("node"), "null");
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"B"}})", true));
  EXPECT_EQ(Live("node/deep"), "shipped");
  EXPECT_EQ(Live("ads/x"), "B");
}

TEST_F(PatchTest, MissingOrBrokenCounterPatchBlocksTheMerge) {
  for (const char* counter : {"", "{not json"}) {
    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", true));
    std::ofstream(Persistent(ConfigTools::LastCounterPatchFileName), std::ios::trunc) << counter;
    log->Clear();
    EXPECT_FALSE(ConfigTools::ApplyPatch(R"({"ads":{"x":"B","y":"B"}})", true));
    EXPECT_TRUE(log->Contains(LogType::Error,
                              "Can't load last patch's counter-patch. To prevent data corruption, merge won't happen!"));
    EXPECT_EQ(Live("ads/x"), "A");
    EXPECT_EQ(Live("ads/y"), "shipped-y");
    EXPECT_EQ(StoredPatch(), R"({"ads":{"x":"A"}})");
    // Start over for the next case.
    fs::remove(Persistent(ConfigTools::LastPatchFileName));
    PlayerPrefs::SetString(ConfigTools::LastPatchIdKey, "");
    Load();
  }
}

TEST_F(PatchTest, PatchStoredWithAnotherShippedConfigurationIsDiscardedAtLoad) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", true));
  PlayerPrefs::SetString(ConfigTools::PatchedConfigHashKey, "0123456789abcdef0123456789abcdef");
  Load();
  EXPECT_EQ(Live("ads/x"), "shipped-x");
  EXPECT_FALSE(Stored());
  EXPECT_FALSE(fs::exists(Persistent(ConfigTools::LastCounterPatchFileName)));
  EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::PatchedConfigHashKey, "unset"), "");
  EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::LastPatchIdKey, "unset"), "");

  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"y":"B"}})", true));
  EXPECT_EQ(StoredCounterPatch(), R"({"ads":{"y":"shipped-y"}})") << "a fresh start, not a merge with the old patch";
}

TEST_F(PatchTest, UnparsablePatchChangesNothingLiveOrStored) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", true));
  const std::string id = PlayerPrefs::GetString(ConfigTools::LastPatchIdKey);
  for (const char* bad : {"", "{\"ads\":", "[1,2]", "\"text\""}) {
    EXPECT_FALSE(ConfigTools::ApplyPatch(bad, true)) << bad;
    EXPECT_EQ(Live("ads/x"), "A") << bad;
    EXPECT_EQ(StoredPatch(), R"({"ads":{"x":"A"}})") << bad;
    EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::LastPatchIdKey), id) << bad;
  }
}

TEST_F(PatchTest, UnsavedPatchChangesOnlyTheLiveConfiguration) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", false));
  EXPECT_EQ(Live("ads/x"), "A");
  EXPECT_FALSE(Stored());
  Load();
  EXPECT_EQ(Live("ads/x"), "shipped-x");
}

TEST_F(PatchTest, StoredFilesAreReplacedWholeOrNotAtAll) {
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"A"}})", true));
  ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"x":"B"}})", true));
  for (const auto& entry : fs::directory_iterator(Persistent())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary left behind: " << entry.path();
  }
  const std::string patch = StoredPatch();
  const std::string counter = StoredCounterPatch();
  const std::string id = PlayerPrefs::GetString(ConfigTools::LastPatchIdKey);

  // The patch file's temporary cannot be written: neither file may change.
  const fs::path blocked = Persistent(std::string(ConfigTools::LastPatchFileName) + ".tmp");
  fs::create_directory(blocked);
  log->Clear();
  EXPECT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"y":"C"}})", true)) << "still applied to the live configuration";
  EXPECT_EQ(Live("ads/y"), "C");
  EXPECT_FALSE(log->Messages(LogType::Error).empty());
  EXPECT_EQ(StoredPatch(), patch);
  EXPECT_EQ(StoredCounterPatch(), counter);
  EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::LastPatchIdKey), id);
  EXPECT_FALSE(fs::exists(Persistent(std::string(ConfigTools::LastCounterPatchFileName) + ".tmp")));
  fs::remove(blocked);

  Load();
  EXPECT_EQ(Live("ads/x"), "B") << "the last stored patch is what the next start sees";
  EXPECT_EQ(Live("ads/y"), "shipped-y");

  // Both temporaries are written but the patch file cannot be replaced (a folder stands in its
  // place): the counter-patch, already replaced, is put back.
  fs::remove(Persistent(ConfigTools::LastPatchFileName));
  fs::create_directories(Persistent(ConfigTools::LastPatchFileName) / "in-the-way");
  log->Clear();
  EXPECT_TRUE(ConfigTools::ApplyPatch(R"({"ads":{"z":"D"}})", true));
  EXPECT_TRUE(log->Contains(LogType::Error, "Cannot replace"));
  EXPECT_EQ(StoredCounterPatch(), counter);
  EXPECT_EQ(PlayerPrefs::GetString(ConfigTools::LastPatchIdKey), id);
  for (const auto& entry : fs::directory_iterator(Persistent())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    EXPECT_NE(entry.path().extension(), ".old") << entry.path();
  }
}

TEST_F(PatchTest, MissingShippedConfigurationLeavesNodesAtDefaults) {
  fs::remove(folder.path() / "data" / "Resources" / "Core" / "config.json");
  log->Clear();
  const auto config = Load();
  EXPECT_TRUE(config->IsEmpty());
  EXPECT_TRUE(log->Contains(LogType::Warning, "Local config not found"));
  EXPECT_FALSE(ConfigTools::IsConfigFileUnchanged());
}

TEST(ConfigHashTest, ShippedConfigurationMatchesTheHashTakenAtBuildTime) {
  EngineTest::TempFolder folder;
  ::Engine::Runtime runtime{EngineTest::TestOptions(folder.path())};  // the real assets folder
  const std::string hash = ConfigTools::GetConfigHash();
  ASSERT_EQ(hash.size(), 32u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  const std::string text = ConfigTools::LoadConfigText();
  EXPECT_EQ(CryptographyUtility::MD5(text), hash);
  EXPECT_TRUE(ConfigTools::IsHashValid());
  EXPECT_TRUE(ConfigTools::ValidateHash(text));
  EXPECT_FALSE(ConfigTools::ValidateHash(text + " "));
  const auto config = ConfigTools::LoadConfig(true);
  EXPECT_TRUE(config->ContainsPropertyTreeKey("LoggerConfiguratorConfigNode"));
  EXPECT_EQ(config->FindProperty("servicesFacade/remoteConfigHandlerTypeName")->Value(),
            "Tamrel.Initialization.PluginsRemoteConfigHandler");
}

}  // namespace
